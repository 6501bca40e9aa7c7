#include "journal/JournalDiskFile.h"

#include <algorithm>
#include <cerrno>

std::optional<QByteArray> ReadDiskAt(JournalDisk& disk, int fd, qint64 offset, qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const qint64 n = disk.ReadAt(fd, bytes.data() + got, bytes.size() - got, offset + got);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    bytes.truncate(got);
    return bytes;
}

std::optional<QByteArray> JournalDiskFile::ReadFrom(qint64 offset, qint64 maxBytes,
                                                    const JournalDisk::Info* known) const
{
    JournalDisk::Info info;
    if (known)
        info = *known;
    else if (m_disk->Stat(m_fd, info) != 0)
        return std::nullopt;
    // Up to where the file ended when looked at: what is appended since is read next time.
    const qint64 size = std::max<qint64>(info.size - offset, 0);
    if (size > maxBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    return ReadAt(offset, size);
}
