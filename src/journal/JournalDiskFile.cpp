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

std::optional<QByteArray> JournalDiskFile::ReadFrom(qint64 offset, qint64 maxBytes) const
{
    JournalDisk::Info info;
    if (m_disk->Stat(m_fd, info) != 0)
        return std::nullopt;
    // The file may grow while it is read: up to where it ends then, and what came since.
    QByteArray bytes;
    qint64 at = offset;
    qint64 chunk = std::max<qint64>(info.size - offset, 0) + 1;
    for (;;) {
        if (at - offset + chunk > maxBytes + 1)
            chunk = maxBytes + 1 - (at - offset);
        std::optional<QByteArray> more = ReadAt(at, chunk);
        if (!more)
            return std::nullopt;
        if (bytes.isEmpty())
            bytes = std::move(*more);
        else
            bytes += *more;
        const qsizetype got = bytes.size() - (at - offset);
        at += got;
        if (bytes.size() > maxBytes) {
            errno = EFBIG;
            return std::nullopt;
        }
        if (got < chunk)
            return bytes;
        chunk = 64 * 1024;
    }
}
