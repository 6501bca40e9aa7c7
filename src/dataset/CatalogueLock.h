#pragma once

#include <QString>
#include <chrono>
#include <sys/types.h>

// The exclusive lock that makes one change of the shared catalogue a transaction across
// every station that runs the program from the same folder. It is an open-file-description
// record lock on a lock file beside the catalogue: the kernel drops it when the holder
// dies, and SMB and NFS mounts carry it between computers. The lock file is never renamed
// or deleted, so every station always locks the same file. Stations that find the lock taken
// wait in a line kept by locks in the same file, and have it in the order they asked.
//
// The lock file also holds the catalogue's generation, raised by every writer before it
// writes. A file's size, time and inode can come back as they were two writes earlier
// (a freed inode is reused, a coarse clock gives the same time); the generation cannot,
// so a station that sees it unchanged knows its copy is the file's.
//
// A lock file deleted by hand lets the next station lock the new one while the holder of the
// old one is still at work, and no check of the holder's can close the moment between its
// last look and its rename of the catalogue. So the holder also keeps a read lock on the
// catalogue file it is about to replace, and the lock is had only once no other station
// holds one there: a hand that takes the lock file away leaves that one in place. A deleted
// lock file then costs a refused change, never two writers.
class CatalogueLock
{
public:
    // Waits up to WaitLimit() for the lock; raises AppError when it cannot be had.
    explicit CatalogueLock(const QString& catalogueFile);
    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    // A new or emptied lock file: nothing is known of the catalogue's history.
    static constexpr quint64 Unknown = 0;
    // The generation read when the lock was taken, or the one Advance() wrote.
    quint64 Generation() const { return m_generation; }
    // Raises AppError saying why the change must not be written once the lock file at the
    // path is no longer the locked one.
    void RequireHeld() const;
    // Raises the generation in the lock file; called before the catalogue is written.
    void Advance();

    static QString LockFileFor(const QString& catalogueFile);

    static std::chrono::milliseconds WaitLimit();
    // Test seam: a zero value restores the default wait.
    static void SetWaitLimit(std::chrono::milliseconds limit);

private:
    using Clock = std::chrono::steady_clock;

    // The lock file's bytes that are locked. Its content is the generation, in a field of
    // NextPlaceAt bytes, then the next place in the line of stations that wait.
    static constexpr off_t HeldByte = 0; // the lock itself
    static constexpr off_t LineByte = 1; // held while a station takes its place in line
    static constexpr off_t FirstPlaceByte = off_t(1) << 30;
    static constexpr off_t Places = off_t(1) << 20; // held by the station at each place
    static constexpr qsizetype NextPlaceAt = 32;

    void OpenLockFile();
    // Waits in line for the lock file's lock until deadline; false when it passed first.
    bool TakeLockFile(Clock::time_point deadline);
    static bool Busy(int error);
    bool SetRange(int command, off_t byte, short type) const;
    bool AnyoneInLine();
    static off_t PlaceByte(quint64 place);
    quint64 ReadNextPlace();
    void WriteNextPlace(quint64 place);
    [[noreturn]] void FailToLock(int error);
    // False while another station's change holds the catalogue, or it was just replaced.
    bool LockCatalogue();
    [[noreturn]] void FailToLockCatalogue();
    static bool CannotLockThere(int error);
    // Where the catalogue cannot be locked, the lock file alone keeps the stations apart.
    bool LeaveToTheLockFile();
    void Release();
    bool Held() const;
    void ReadGeneration();

    QString m_catalogue;
    QString m_path;
    int m_fd = -1;
    int m_catalogueFd = -1;
    quint64 m_generation = 0;
};
