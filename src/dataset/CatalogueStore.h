#pragma once

#include "dataset/CatalogueFile.h"
#include "dataset/CounterFloors.h"
#include "dataset/PrintedVoucher.h"
#include "dataset/TProductDataSet.h"
#include "journal/JournalWriter.h"
#include "journal/RealJournalDisk.h"

#include <QString>
#include <functional>

// The shared catalogue file and the rows that stand for it here. Several stations may
// share the file, so every change is one transaction across processes: the catalogue lock,
// a fresh read when another station changed the file, the change to the rows, the atomic
// write, all before Transaction returns. A change that cannot be written is undone in the
// rows too, so that the rows shown are always those on disk.
class CatalogueStore
{
public:
    explicit CatalogueStore(TProductDataSet& rows, JournalDisk& disk = RealJournalDisk::Instance());

    // Loads fileName into the rows, or starts empty when it does not exist. A file that
    // cannot be read raises its error; the store then refuses every change, so that the
    // file is never overwritten by this run.
    void Open(const QString& fileName);
    QString FileName() const { return m_fileName; }
    bool Readable() const { return m_readable; }
    void RequireReadable() const;

    // Reads the file again, without the lock, when it changed on disk since it was last
    // read or written here; returns whether the rows changed. Cheap enough for a timer.
    bool Refresh();
    // Applies change to the rows under the lock and writes them when it changed them (or
    // when the file is missing and this station may put it back). A counter below what the
    // journal shows taken is first raised to it. The events that journal gives then are
    // appended to the month's journal first, in the same transaction, so a change whose
    // record cannot be kept is not made. When anything fails, the rows go back to the
    // file's, undo runs, and the error is raised. A new file that is in place but whose
    // folder could not be flushed keeps the change and goes to the warning handler.
    void Transaction(const std::function<void()>& change, const std::function<void()>& undo = {},
                     const std::function<QVector<JournalEvent>()>& journal = {});
    // Appends events that change nothing in the catalogue (what came of an issue, a second
    // copy) under the lock, without reading the catalogue; they reach the disk within a
    // second, off this thread, and a failure there is raised or told by the next change or
    // record, or by Close. Events that cannot be written are kept and written first by the
    // next transaction or record, or by Close; the error is still raised.
    void Record(const QVector<JournalEvent>& events);
    // Writes what Record could not, at the end of the run, and waits until every line is on
    // disk; raises when it still cannot.
    void Close();
    // The journal of the month of when, beside the catalogue.
    QString JournalFile(const QDateTime& when) const;
    // The file's generation as this station last saw or made it; see CatalogueLock.
    quint64 Generation() const { return m_generation; }
    // The journal's running number of the last line the last transaction wrote.
    qint64 LastSequence() const { return m_lastSequence; }
    QString MissingFileMessage() const;
    // Told what went wrong after a change was made and kept.
    void SetWarningHandler(std::function<void(const QString&)> handler)
    {
        m_warn = std::move(handler);
    }
    JournalDisk& Disk() const { return m_disk; }
    // Another fold of the reading that keeps the counters' floors (the shop's key's), and
    // that reading brought up to the journal's end at now, under the lock held by the caller.
    void FoldJournalToo(JournalFold& fold) { m_floors.FeedAlso(&fold); }
    void FollowJournal(const QDateTime& now) { m_floors.Update(now); }

private:
    void VoidEvents(QVector<JournalEvent> events);
    // Raises AppError, keeping the events, when they cannot be written.
    void WritePending();
    // The lines of the counters brought to the journal's floors; finishesReset is set when
    // they finish a reset that a crash kept from the catalogue.
    QVector<JournalEvent> RaiseToFloors(bool& finishesReset);

    TProductDataSet& m_rows;
    QString m_fileName;
    bool m_readable = true;
    FileStamp m_stamp = FileStamp::Unknown();
    static constexpr quint64 NoGeneration = ~quint64(0);
    quint64 m_generation = NoGeneration;
    // A catalogue file was read or written here in this run.
    bool m_sawFile = false;
    JournalDisk& m_disk;
    JournalWriter m_journal;
    CounterFloors m_floors;
    std::function<void(const QString&)> m_warn;
    QVector<JournalEvent> m_pending; // in the order they happened
    qint64 m_lastSequence = 0;
};
