#pragma once

#include <QString>

// Every way the journal reaches the disk, passed in, so that a test hands in a disk that
// fails exactly where it wants. Each call answers as the system's own does: -1 with errno
// set when it fails.
class JournalDisk
{
public:
    virtual ~JournalDisk() = default;

    struct Info
    {
        bool regular = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
    };
    // Opens path to append and read, making it, writable by every station's user, when it
    // is missing; never through another user's link.
    virtual int OpenAppend(const QString& path) = 0;
    // Opens path to write in place, made as OpenAppend makes it.
    virtual int OpenUpdate(const QString& path) = 0;
    // Opens path to read; ENOENT when it is missing.
    virtual int OpenRead(const QString& path) = 0;
    virtual int Stat(int fd, Info& info) = 0;
    // Looks at the file at path without keeping it open; a link may read as no regular file.
    virtual int StatPath(const QString& path, Info& info)
    {
        const int fd = OpenRead(path);
        if (fd < 0)
            return -1;
        const int result = Stat(fd, info);
        Close(fd);
        return result;
    }
    virtual qint64 ReadAt(int fd, char* data, qint64 size, qint64 offset) = 0;
    virtual qint64 Write(int fd, const char* data, qint64 size) = 0;
    virtual qint64 WriteAt(int fd, const char* data, qint64 size, qint64 offset) = 0;
    virtual int Truncate(int fd, qint64 size) = 0;
    // Waits until fd's file is locked for fd alone, against every other open of it in any
    // process; the lock goes with fd's close.
    virtual int Lock(int fd) = 0;
    // Waits until what was written to fd is on disk.
    virtual int Sync(int fd) = 0;
    // 0, or the error of a close that reported a late write error.
    virtual int Close(int fd) = 0;
};
