#pragma once

#include "journal/JournalCheck.h"
#include "journal/JournalDisk.h"
#include "journal/JournalEvent.h"

#include <QString>
#include <QVector>
#include <functional>
#include <optional>

// Where a reader stopped in one journal file, so that the next read takes only the lines
// appended since.
struct JournalTail
{
    explicit JournalTail(QString file = QString()) : path(std::move(file)) {}
    QString path;
    bool read = false; // the file was found and read up to offset
    quint64 device = 0;
    quint64 inode = 0;
    qint64 offset = 0; // just past the last whole line read
    qint64 lines = 0;  // whole lines up to offset, the header included
    JournalChain chain;
    // The bytes this process appended from knownFrom on, and the file as it stood after:
    // while it stands so, they are what the file holds there, and are not read back.
    qint64 knownFrom = 0;
    QByteArray known;
    JournalDisk::Info knownAfter;
    // Told of an append to the file; one not right after the last told begins anew.
    void Told(qint64 offset, const QByteArray& bytes, const JournalDisk::Info& after);
};

// Reads the month files back into events, each line with its standing: the check followed
// from the month before, undos settled. Raises AppError naming a file that exists but cannot
// be read; a missing file has no lines. Lines of the months before the checks read as good
// when they are in range.
class JournalDiskFile;

class JournalReader
{
public:
    explicit JournalReader(JournalDisk& disk);

    // Every line of the file; a last line cut short is interrupted.
    QVector<JournalEvent> Read(const QString& path);
    // The whole lines appended to tail's file since it was last read, tail then past them. A
    // line still being written is left for the next read. When the file is no longer the one
    // read before (replaced by an editor's save, or shorter), restarted is set and the events
    // are the whole file's.
    struct NewLines
    {
        QVector<JournalEvent> events;
        bool restarted = false;
    };
    NewLines ReadNew(JournalTail& tail);
    // As ReadNew, a last line without its line end taken as Read takes it.
    NewLines ReadToEnd(JournalTail& tail);
    // As ReadNew from the file's start, but only from the first line of the runs-th last run of
    // lines that stops names (a close writes a line for every product: one run); the whole
    // file when it holds fewer runs. The lines before are not made into events; those just
    // before are read to judge the first lines' checks and undos.
    NewLines ReadLastRuns(JournalTail& tail, const std::function<bool(JournalKind)>& stops,
                          int runs);
    // Where the chain stands at the end of the file (its last checked line), and at the end
    // of the month before path's, where path's first line continues it.
    JournalChain ChainAtEnd(int fd, qint64 size);
    JournalChain ChainBefore(const QString& path);

private:
    // The bytes appended here since tail was read, when the file still stands as they left it.
    std::optional<QByteArray> TakeKnown(JournalTail& tail);
    NewLines ReadFrom(JournalTail& tail, bool unterminated,
                      const std::function<bool(JournalKind)>& stops = {}, int runs = 0);
    // The events of text's lines from from on, those from lead on read to judge them; tail's
    // chain followed.
    QVector<JournalEvent> TakeLines(QByteArrayView text, qsizetype lead, qsizetype from,
                                    qint64 leadLine, JournalTail& tail);
    // ReadLastRuns of a long file from its end; nothing where the runs are not near it.
    std::optional<QVector<JournalEvent>>
    ReadLastRunsFromEnd(const JournalDiskFile& file, const JournalDisk::Info& info,
                        JournalTail& tail, const std::function<bool(JournalKind)>& stops, int runs);

    JournalDisk& m_disk;
};

// The journal's errors of reading, as the operator is told them.
[[noreturn]] void FailJournalRead(const QString& path, int error);
