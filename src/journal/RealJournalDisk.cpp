#include "journal/RealJournalDisk.h"

#include "common/DataFileLink.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenShared(const QString& path, int flags)
{
    // The file is there nearly always: opened first, made only when missing.
    const int fd = OpenDataFile(path, flags | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    const QByteArray name = QFile::encodeName(path);
    const int made =
        ::open(name.constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (made >= 0) {
        ::fchmod(made, 0666); // every station's user writes to it, whatever the umask
        return made;
    }
    if (errno != EEXIST)
        return -1;
    // Another station made it meanwhile.
    return OpenDataFile(path, flags | O_CLOEXEC);
}

} // namespace

JournalDisk& RealJournalDisk::Instance()
{
    static RealJournalDisk disk;
    return disk;
}

int RealJournalDisk::OpenAppend(const QString& path)
{
    return OpenShared(path, O_RDWR | O_APPEND);
}

int RealJournalDisk::OpenUpdate(const QString& path)
{
    return OpenShared(path, O_RDWR);
}

int RealJournalDisk::OpenRead(const QString& path)
{
    return OpenDataFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

namespace {

void InfoOf(const struct stat& st, JournalDisk::Info& info)
{
    info.regular = S_ISREG(st.st_mode);
    info.device = quint64(st.st_dev);
    info.inode = quint64(st.st_ino);
    info.size = qint64(st.st_size);
    info.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

int RealJournalDisk::Stat(int fd, Info& info)
{
    struct stat st
    {};
    if (::fstat(fd, &st) != 0)
        return -1;
    InfoOf(st, info);
    return 0;
}

int RealJournalDisk::StatPath(const QString& path, Info& info)
{
    // A link, even the operator's own, is left to a look through an open.
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    InfoOf(st, info);
    return 0;
}

qint64 RealJournalDisk::ReadAt(int fd, char* data, qint64 size, qint64 offset)
{
    ssize_t n;
    do
        n = ::pread(fd, data, size_t(size), off_t(offset));
    while (n < 0 && errno == EINTR);
    return n;
}

qint64 RealJournalDisk::Write(int fd, const char* data, qint64 size)
{
    ssize_t n;
    do
        n = ::write(fd, data, size_t(size));
    while (n < 0 && errno == EINTR);
    return n;
}

qint64 RealJournalDisk::WriteAt(int fd, const char* data, qint64 size, qint64 offset)
{
    ssize_t n;
    do
        n = ::pwrite(fd, data, size_t(size), off_t(offset));
    while (n < 0 && errno == EINTR);
    return n;
}

int RealJournalDisk::Truncate(int fd, qint64 size)
{
    return ::ftruncate(fd, off_t(size));
}

int RealJournalDisk::Lock(int fd)
{
    struct flock lock
    {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int result;
    do
        result = ::fcntl(fd, F_OFD_SETLKW, &lock);
    while (result != 0 && errno == EINTR);
    return result;
}

int RealJournalDisk::Sync(int fd)
{
    return ::fdatasync(fd);
}

int RealJournalDisk::Close(int fd)
{
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}
