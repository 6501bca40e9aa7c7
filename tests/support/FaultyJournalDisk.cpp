#include "FaultyJournalDisk.h"

#include <cerrno>

void FaultyJournalDisk::SetFault(std::function<int(Step, const QString&)> fault)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_fault = std::move(fault);
}

int FaultyJournalDisk::Count(Step step) const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_counts.value(int(step));
}

int FaultyJournalDisk::Count(Step step, const QString& path) const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_pathCounts.value({int(step), path});
}

int FaultyJournalDisk::Injected(Step step, int fd, const QString& path)
{
    std::function<int(Step, const QString&)> fault;
    QString file = path;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        ++m_counts[int(step)];
        fault = m_fault;
        if (file.isEmpty())
            file = m_paths.value(fd);
        ++m_pathCounts[{int(step), file}];
    }
    return fault ? fault(step, file) : 0;
}

int FaultyJournalDisk::Opened(int fd, const QString& path)
{
    if (fd >= 0) {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_paths.insert(fd, path);
    }
    return fd;
}

int FaultyJournalDisk::OpenAppend(const QString& path)
{
    if (const int error = Injected(Step::Open, -1, path)) {
        errno = error;
        return -1;
    }
    return Opened(m_real.OpenAppend(path), path);
}

int FaultyJournalDisk::OpenUpdate(const QString& path)
{
    if (const int error = Injected(Step::Open, -1, path)) {
        errno = error;
        return -1;
    }
    return Opened(m_real.OpenUpdate(path), path);
}

int FaultyJournalDisk::OpenRead(const QString& path)
{
    return Opened(m_real.OpenRead(path), path);
}

int FaultyJournalDisk::Stat(int fd, Info& info)
{
    return m_real.Stat(fd, info);
}

qint64 FaultyJournalDisk::ReadAt(int fd, char* data, qint64 size, qint64 offset)
{
    if (const int error = Injected(Step::Read, fd)) {
        errno = error;
        return -1;
    }
    return m_real.ReadAt(fd, data, size, offset);
}

qint64 FaultyJournalDisk::Write(int fd, const char* data, qint64 size)
{
    if (const int error = Injected(Step::Write, fd)) {
        errno = error;
        return -1;
    }
    return m_real.Write(fd, data, size);
}

qint64 FaultyJournalDisk::WriteAt(int fd, const char* data, qint64 size, qint64 offset)
{
    if (const int error = Injected(Step::Write, fd)) {
        errno = error;
        return -1;
    }
    return m_real.WriteAt(fd, data, size, offset);
}

int FaultyJournalDisk::Truncate(int fd, qint64 size)
{
    return m_real.Truncate(fd, size);
}

int FaultyJournalDisk::Lock(int fd)
{
    return m_real.Lock(fd);
}

int FaultyJournalDisk::Sync(int fd)
{
    if (const int error = Injected(Step::Sync, fd)) {
        errno = error;
        return -1;
    }
    return m_real.Sync(fd);
}

int FaultyJournalDisk::Close(int fd)
{
    const int error = Injected(Step::Close, fd);
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_paths.remove(fd);
    }
    const int closed = m_real.Close(fd);
    return error ? error : closed;
}
