#pragma once

#include "journal/JournalDisk.h"

#include <QByteArray>
#include <optional>
#include <utility>

// size bytes of fd from offset, fewer at its end; nothing with errno set.
std::optional<QByteArray> ReadDiskAt(JournalDisk& disk, int fd, qint64 offset, qint64 size);

// One file open on a JournalDisk, closed when it goes.
class JournalDiskFile
{
public:
    JournalDiskFile(JournalDisk& disk, int fd) : m_disk(&disk), m_fd(fd) {}
    ~JournalDiskFile()
    {
        if (m_fd >= 0)
            m_disk->Close(m_fd);
    }
    JournalDiskFile(JournalDiskFile&& other) noexcept
        : m_disk(other.m_disk), m_fd(std::exchange(other.m_fd, -1))
    {}
    JournalDiskFile(const JournalDiskFile&) = delete;
    JournalDiskFile& operator=(const JournalDiskFile&) = delete;
    JournalDiskFile& operator=(JournalDiskFile&&) = delete;

    bool Valid() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    JournalDisk& Disk() const { return *m_disk; }
    int Release() { return std::exchange(m_fd, -1); }
    // Closes now: 0 or the close's error.
    int Close() { return m_fd >= 0 ? m_disk->Close(std::exchange(m_fd, -1)) : 0; }
    // The bytes from offset to the end, at most maxBytes; nothing with errno set. known: the
    // file as just looked at, not to be looked at again.
    std::optional<QByteArray> ReadFrom(qint64 offset, qint64 maxBytes,
                                       const JournalDisk::Info* known = nullptr) const;
    // The bytes from offset, size of them or fewer at the end.
    std::optional<QByteArray> ReadAt(qint64 offset, qint64 size) const
    {
        return ReadDiskAt(*m_disk, m_fd, offset, size);
    }

private:
    JournalDisk* m_disk;
    int m_fd;
};
