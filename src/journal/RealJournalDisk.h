#pragma once

#include "journal/JournalDisk.h"

// The journal's disk as the system gives it. Keeps nothing: one serves every writer.
class RealJournalDisk : public JournalDisk
{
public:
    static JournalDisk& Instance();

    int OpenAppend(const QString& path) override;
    int OpenUpdate(const QString& path) override;
    int OpenRead(const QString& path) override;
    int Stat(int fd, Info& info) override;
    int StatPath(const QString& path, Info& info) override;
    qint64 ReadAt(int fd, char* data, qint64 size, qint64 offset) override;
    qint64 Write(int fd, const char* data, qint64 size) override;
    qint64 WriteAt(int fd, const char* data, qint64 size, qint64 offset) override;
    int Truncate(int fd, qint64 size) override;
    int Lock(int fd) override;
    int Sync(int fd) override;
    int Close(int fd) override;
};
