/*
 * Closes owned descriptors and reads an open file whole into memory up to a limit.
 */
#include "common/FileDescriptor.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

int FileDescriptor::Close()
{
    // Ownership is given up before closing, so the destructor cannot close the same number again
    // after another file has received it.
    const int fd = Release();
    if (fd < 0)
        return 0;
    // The descriptor is gone whatever close says; EINTR is no failure of the data.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

void FileDescriptor::Reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

std::optional<QByteArray> ReadToEnd(int fd, qint64 maxBytes)
{
    struct stat info
    {};
    // Read straight into the result: a month's journal is tens of megabytes.
    qsizetype room = 64 * 1024;
    // One byte over the reported size leaves room for the read that finds the end: 100 bytes get a
    // buffer of 101, with no growth.
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        room = qsizetype(qMin<qint64>(info.st_size, maxBytes) + 1);
    QByteArray bytes(room, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > maxBytes) {
                errno = EFBIG;
                return std::nullopt;
            }
            // Growth stops at maxBytes + 1; that extra byte tells a file exactly at the limit from
            // a longer one.
            bytes.resize(qsizetype(qMin<qint64>(qint64(size) * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        size += n;
    }
    // The first buffer may exceed a small limit when no size was reported, so the end can come
    // with too much read.
    if (size > maxBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    bytes.truncate(size);
    return bytes;
}
