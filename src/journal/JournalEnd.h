#pragma once

#include "journal/JournalDisk.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The last close as the end record keeps it.
struct JournalClose
{
    qint64 number = 0;     // "FECHAMENTO DE CAIXA Nº 0007": 7; 0 for none
    qint64 grandTotal = 0; // its TOTAL GERAL, ten-thousandths
    // The running numbers of its lines, from its first Fechamento to its Redução; when its
    // lines were found missing, an empty range just past the lines that are left.
    qint64 firstSequence = 0;
    qint64 sequence = 0;
    QDateTime when;
    bool operator==(const JournalClose&) const = default;
};

// What is kept of the journal outside its month files: the running number and check of its
// last line known on disk, and the last close. A line taken out of the journal's end, or a
// close's line deleted or edited, is told from this.
struct JournalEnd
{
    qint64 sequence = 0;
    quint64 check = 0;
    JournalClose close;
    // A reset or close was begun, and the catalogue's counters are not yet known to be
    // where it left them: set before its lines are written, cleared once the catalogue is.
    bool resetPending = false;
    bool operator==(const JournalEnd&) const = default;
};

// The end record, "MovimentoFim.dat" beside the month files: two slots of fixed size, each
// whole with its own check, written in place in turn, so that a write cut short leaves the
// other one. The newer whole slot is the record. It is written only once the lines it tells
// of are on disk, never before, and not flushed itself: a power cut may leave it a step
// behind, which only makes it vouch for less.
class JournalEndFile
{
public:
    static QString FileFor(const QString& folder);
    // The record as it stands, read without the lock: a slot being written is passed over by
    // its check. Nothing when there is no file or no whole slot; raises AppError when the
    // file cannot be read.
    static std::optional<JournalEnd> Read(JournalDisk& disk, const QString& folder);

    // Opens the record (made, writable by every station's user, when missing; never through
    // another user's link) and waits for its lock; raises AppError when it cannot.
    JournalEndFile(JournalDisk& disk, const QString& folder);
    ~JournalEndFile();
    JournalEndFile(const JournalEndFile&) = delete;
    JournalEndFile& operator=(const JournalEndFile&) = delete;

    const std::optional<JournalEnd>& Kept() const { return m_kept; }
    // Writes end over the older slot; raises AppError when it cannot.
    void Keep(const JournalEnd& end);

private:
    JournalDisk& m_disk;
    QString m_path;
    int m_fd = -1;
    std::optional<JournalEnd> m_kept;
    quint64 m_generation = 0;
};
