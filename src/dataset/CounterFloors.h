#pragma once

#include "journal/JournalEnd.h"
#include "journal/JournalFold.h"
#include "journal/JournalFollower.h"
#include "journal/RealJournalDisk.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

// What the journal says each product's counter must at least stand at: the highest number
// taken for it since the last reset or close, lowered only where the journal records the
// numbers going back (a reduction, numbers given back). The catalogue's counter is only the
// fastest place to read it; a file restored from an old copy is measured against this.
// A product saved with a new Id keeps its floor under the new one.
//
// A fold over the journal's follower, which reads back once as far as a counter does (to the
// month of the last close, and the month before at least: another fold may share the
// reading, and the floors start again at each reset on the way) and then only what was
// appended since.
class CounterFloors
{
public:
    explicit CounterFloors(QString folder = QString(),
                           JournalDisk& disk = RealJournalDisk::Instance());

    void SetFolder(const QString& folder);
    // Another fold of the same reading, handed every event after the floors take it.
    void FeedAlso(JournalFold* fold) { m_also = fold; }
    // Told of this process's own append, so that it is not read back; see JournalFollower.
    void Told(const QString& path, qint64 offset, const QByteArray& bytes,
              const JournalDisk::Info& after)
    {
        m_follower.Told(path, offset, bytes, after);
    }
    // Brings the floors up to the journal as it stands at now; raises AppError when a file
    // of it cannot be read.
    void Update(const QDateTime& now);
    // 0 when the journal knows no number of the product since its last reset.
    qint64 Floor(qint32 id) const
    {
        const auto line = m_lineOf.constFind(id);
        return line == m_lineOf.cend() ? 0 : m_floors[*line];
    }
    // No product has a floor above 0.
    bool Empty() const { return m_raised == 0; }
    // The floors count from a reset or close the journal holds, not only from as far back as
    // it was read: every counter above its floor is then one that reset did not reach. The
    // reset's line, when there is one.
    const JournalEvent* LastReset() const { return m_reset ? &*m_reset : nullptr; }

    // Benchmark seam: an issue as it ran before the journal was its floor.
    static void SetOffForBenchmark(bool off);
    static bool Off();

    // How many months back the first reading looks for the last close.
    static constexpr int MonthsBack = 12;

private:
    void Clear();
    void Take(const JournalEvent& event);
    void Reset(const JournalEvent& event);
    qint64& FloorOf(qint32 id);
    void SetFloor(qint32 id, qint64 floor);

    JournalDisk& m_disk;
    JournalFollower m_follower;
    JournalFold* m_also = nullptr;
    // The close the end record kept, until the lines read pass it: where its own lines
    // were taken out of the journal, the counters still went back to 0 there.
    std::optional<JournalClose> m_keptClose;
    // Each product's Ids, the old ones too, lead to one floor: a copy of the catalogue
    // restored from before a save still names the product by its old Id.
    QHash<qint32, int> m_lineOf;
    QVector<qint64> m_floors;
    int m_raised = 0; // floors above 0
    std::optional<JournalEvent> m_reset;
};
