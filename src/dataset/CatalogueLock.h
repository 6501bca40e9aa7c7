#pragma once

#include <QString>
#include <chrono>

// The exclusive lock that makes one change of the shared catalogue a transaction across
// every station that runs the program from the same folder. It is an open-file-description
// record lock on a lock file beside the catalogue: the kernel drops it when the holder
// dies, and SMB and NFS mounts carry it between computers. The lock file is never renamed
// or deleted, so every station always locks the same file.
class CatalogueLock
{
public:
    // Waits up to WaitLimit() for the lock; raises AppError when it cannot be had.
    explicit CatalogueLock(const QString& catalogueFile);
    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    static QString LockFileFor(const QString& catalogueFile);

    static std::chrono::milliseconds WaitLimit();
    // Test seam: a zero value restores the default wait.
    static void SetWaitLimit(std::chrono::milliseconds limit);

private:
    int m_fd = -1;
};
