#pragma once

#include "journal/JournalCheck.h"
#include "journal/JournalDisk.h"
#include "journal/JournalEnd.h"
#include "journal/JournalEvent.h"
#include "journal/JournalReader.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Appends events to the month files of one folder. Owns the chain's end of each file it
// wrote, known without reading the file again while nobody else wrote to it, and one
// thread that takes lines appended without waiting to the disk. A flush that fails there is
// taken up by the next append or by Close: the lines are looked for in the file, flushed or
// written again, and the operator is told; lines that cannot be had again are named.
//
// Once lines are on disk, the folder's end record (JournalEndFile) is brought up to them,
// under the record's lock: the caller's lock makes an append a transaction, the record's
// keeps the flushing thread's update in step with other stations'. An append that finds the
// file ending before the record's line, by more than a last line a crash cut short, first
// writes a "Lacuna" line naming the lines missing, so that what a hand took away stays
// named after the chain goes on.
class JournalWriter
{
public:
    explicit JournalWriter(JournalDisk& disk, QString folder = QString());
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void SetFolder(const QString& folder);
    // What the record keeps of a close: close reads it from a close's line (none for any
    // other), and last finds the journal's last close for a folder whose record is missing.
    void SetCloses(std::function<std::optional<JournalClose>(const JournalEvent&)> close,
                   std::function<JournalClose()> last)
    {
        m_closeOf = std::move(close);
        m_lastClose = std::move(last);
    }
    // The record's reset or close under way is marked done: the catalogue's counters are
    // where it left them. Raises AppError when the record cannot be written.
    void FinishReset();
    // Whether the record tells of a reset or close whose catalogue is not known written;
    // raises AppError when the record cannot be read.
    bool ResetUnfinished();
    // Told of every append: the bytes written at offset of path's file, which then stood as
    // after (a reader of the same process need not read them back).
    using AppendHandler =
        std::function<void(const QString& path, qint64 offset, const QByteArray& bytes,
                           const JournalDisk::Info& after)>;
    void SetAppendHandler(AppendHandler handler) { m_appended = std::move(handler); }
    // Told of a failed flush whose lines were then had again.
    void SetWarningHandler(std::function<void(const QString&)> handler)
    {
        m_warn = std::move(handler);
    }

    // Appends events, each to the file of its month (or to a later month's, when that one has
    // begun: the chain only goes forward), and, with flush, waits until they are on disk;
    // else the flushing thread takes them there. Raises AppError naming the file, or
    // JournalNotFlushed when the lines are in the file but their flush failed. A failed write
    // leaves the file as it was. A new file is made writable by every station's user.
    // Returns the running number of the last line written (0 for none).
    qint64 Append(const QVector<JournalEvent>& events, bool flush = true);
    // As Append with flush, the flush begun on the flushing thread so that the caller's own
    // writes go on meanwhile; AwaitFlush then waits until the lines are on disk and the
    // record brought up to them, and raises as Append with flush would.
    qint64 AppendFlushing(const QVector<JournalEvent>& events);
    void AwaitFlush();
    // Waits until every line appended is on disk; raises as Append does for what could not
    // be had again.
    void Close();

private:
    struct KnownEnd
    {
        JournalDisk::Info info;
        JournalChain chain;
    };
    // Lines written and not yet flushed, or whose flush failed.
    struct Batch
    {
        QString path;
        int fd = -1;
        qint64 offset = 0;
        QByteArray bytes;
        qint64 firstSequence = 0;
        qint64 lastSequence = 0;
        int error = 0;
        QString folder;
        JournalEnd end; // the record once the lines are on disk
        bool closeChanged = false;
        bool awaited = false;     // AwaitFlush hears how it went
        bool closeFailed = false; // the error was the close's, after a flush that went well
        // What the flushing thread made of the record, for AwaitFlush: kept, or the error.
        bool kept = false;
        QString keepError;
    };

    QString TargetFile(const QDate& day);
    enum class Flush
    {
        Now,
        Later,
        Awaited
    };
    qint64 Append(const QVector<JournalEvent>& events, Flush flush);
    qint64 AppendTo(const QString& path, const QVector<JournalEvent>& events, Flush flush);
    void WriteAllOrNothing(int fd, const QByteArray& bytes, qint64 size, const QString& path);
    // Takes up the flushes that failed; raises for lines that cannot be had again.
    void Mend();
    void Mend(Batch& batch);
    void Flushing();
    // Brings the record up to the end of lines flushed off the caller's lock; raises AppError.
    // A record found missing is made from the journal when make is set; false when it was
    // missing and left so.
    bool KeepFlushed(const QString& folder, const JournalEnd& mine, bool closeChanged,
                     bool make = false);
    void WaitIdle();

    JournalDisk& m_disk;
    JournalReader m_reader;
    QString m_folder;
    // The file of the month last appended to and the next month's, spelled once.
    struct MonthFiles
    {
        QDate month;
        QString path;
        QString next;
    };
    MonthFiles m_month;
    QHash<QString, KnownEnd> m_ends;
    std::function<void(const QString&)> m_warn;
    AppendHandler m_appended;
    std::function<std::optional<JournalClose>(const JournalEvent&)> m_closeOf;
    std::function<JournalClose()> m_lastClose;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Batch> m_queue;
    QVector<Batch> m_failed;
    // The last end the flushing thread could not keep, taken up by Close.
    std::optional<Batch> m_unkept;
    // Awaited batches not yet flushed, and those flushed, whose record AwaitFlush keeps.
    int m_awaited = 0;
    QVector<Batch> m_awaitedDone;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
