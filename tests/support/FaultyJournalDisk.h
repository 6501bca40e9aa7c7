#pragma once

#include "journal/RealJournalDisk.h"

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

// The system's disk, but a step fails where the test says: fault answers an errno for the
// step on the file (0: none). Tells how many times each step ran; safe across threads, as
// the writer's flushing thread calls it too.
class FaultyJournalDisk : public JournalDisk
{
public:
    enum class Step
    {
        Open,
        Read,
        Write,
        Sync,
        Close,
    };
    void SetFault(std::function<int(Step, const QString& path)> fault);
    void Clear() { SetFault(nullptr); }
    int Count(Step step) const;
    // How many times the step ran on path's file.
    int Count(Step step, const QString& path) const;

    int OpenAppend(const QString& path) override;
    int OpenUpdate(const QString& path) override;
    int OpenRead(const QString& path) override;
    int Stat(int fd, Info& info) override;
    qint64 ReadAt(int fd, char* data, qint64 size, qint64 offset) override;
    qint64 Write(int fd, const char* data, qint64 size) override;
    qint64 WriteAt(int fd, const char* data, qint64 size, qint64 offset) override;
    int Truncate(int fd, qint64 size) override;
    int Lock(int fd) override;
    int Sync(int fd) override;
    int Close(int fd) override;

private:
    // The errno the step fails with now; counts the step.
    int Injected(Step step, int fd, const QString& path = QString());
    int Opened(int fd, const QString& path);

    JournalDisk& m_real = RealJournalDisk::Instance();
    mutable std::mutex m_mutex;
    std::function<int(Step, const QString&)> m_fault;
    QHash<int, QString> m_paths;
    QHash<int, int> m_counts;
    QHash<QPair<int, QString>, int> m_pathCounts;
};
