#include "common/FileDescriptor.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

int FileDescriptor::Close()
{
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
    QByteArray bytes;
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(qsizetype(qMin<qint64>(info.st_size, maxBytes) + 1));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        if (bytes.size() + n > maxBytes) {
            errno = EFBIG;
            return std::nullopt;
        }
        bytes.append(chunk, n);
    }
}
