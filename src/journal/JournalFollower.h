#pragma once

#include "journal/JournalReader.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

// Follows the journal of a folder: the first reading goes back from now's month, month by
// month, to the first that holds a line the stop rule names, and then forward; each later
// one reads only what was appended since, and what a new month begins. What the events
// mean is the reader's fold.
class JournalFollower
{
public:
    struct StopRule
    {
        std::function<bool(JournalKind)> stops; // none: the months back, all of them
        int monthsBack = 12;
        // At least so many months before now's are read, whatever they hold.
        int monthsAtLeast = 0;
        // Above 0: a month that holds that many runs of such lines (a close writes a line for
        // every product: one run) is read from the first line of the last runs on.
        int runs = 0;
        // The first reading takes a last line without its line end as one a crash cut short,
        // as a reading of the whole file does; else it waits for the rest of it. For a
        // follower read once.
        bool tornTail = false;
    };
    JournalFollower(JournalDisk& disk, StopRule rule, QString folder = QString());

    void SetFolder(const QString& folder);
    QString Folder() const { return m_folder; }

    struct News
    {
        QVector<JournalEvent> events; // oldest first
        // The events are all from the stop on: what was folded before is to be forgotten.
        bool restarted = false;
    };
    // The events up to now: all of them at the first call and whenever a file was
    // replaced since (an editor's save), else those appended since the last call. Raises
    // AppError when a file of the journal exists but cannot be read.
    News Update(const QDateTime& now);
    // Told of bytes this process appended at offset of path's file, which then stood as after:
    // the next Update takes them without reading them back while the file still stands so.
    void Told(const QString& path, qint64 offset, const QByteArray& bytes,
              const JournalDisk::Info& after);
    // Forgets what was read: the next Update reads from the stop again.
    void Reset() { m_tails.clear(); }

private:
    News ReadFromStop(const QDateTime& now);

    JournalReader m_reader;
    StopRule m_rule;
    QString m_folder;
    QVector<JournalTail> m_tails; // oldest month first
    // now's month file, spelled once a month
    QDate m_month;
    QString m_monthFile;
};
