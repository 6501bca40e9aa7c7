#pragma once

#include <QByteArray>
#include <optional>
#include <utility>

// Owns one open file descriptor and closes it when it goes, so that no early return or
// raised error leaks it.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release() { return std::exchange(m_fd, -1); }
    // Closes now; 0, or the errno of a close that reported a late write error.
    int Close();
    void Reset(int fd = -1);

private:
    int m_fd;
};

// Reads an open file to its end, which may lie past the size it had when it was opened, but
// never more than maxBytes. The bytes, or nothing with errno set: EFBIG past the limit,
// else the read's own error.
std::optional<QByteArray> ReadToEnd(int fd, qint64 maxBytes);
