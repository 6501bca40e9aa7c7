#include "dataset/CounterFloors.h"

#include "common/Seams.h"

#include <algorithm>
#include <limits>

namespace {
// A counter holds a 32-bit number: a line that names more was not written by a station.
constexpr qint64 LargestCounter = std::numeric_limits<qint32>::max();

bool g_off = false;
const bool g_seam = RegisterSeam([] { g_off = false; });

} // namespace

void CounterFloors::SetOffForBenchmark(bool off)
{
    g_off = off;
}

bool CounterFloors::Off()
{
    return g_off;
}

CounterFloors::CounterFloors(QString folder, JournalDisk& disk)
    : m_disk(disk),
      m_follower(disk,
                 {[](JournalKind kind) { return kind == JournalKind::Fechamento; }, MonthsBack, 1},
                 std::move(folder))
{}

void CounterFloors::SetFolder(const QString& folder)
{
    if (folder == m_follower.Folder())
        return;
    m_follower.SetFolder(folder);
    Clear();
    if (m_also)
        m_also->Restart();
}

void CounterFloors::Clear()
{
    m_lineOf.clear();
    m_floors.clear();
    m_raised = 0;
    m_reset.reset();
    m_keptClose.reset();
}

void CounterFloors::Update(const QDateTime& now)
{
    JournalFollower::News news = m_follower.Update(now);
    if (news.restarted) {
        Clear();
        if (m_also)
            m_also->Restart();
        const std::optional<JournalEnd> kept = JournalEndFile::Read(m_disk, m_follower.Folder());
        if (kept && kept->close.number > 0)
            m_keptClose = kept->close;
    }
    for (const JournalEvent& event : std::as_const(news.events)) {
        if (m_keptClose && event.sequence > m_keptClose->sequence) {
            JournalEvent close;
            close.kind = JournalKind::Fechamento;
            close.when = m_keptClose->when;
            m_keptClose.reset();
            Reset(close);
        }
        Take(event);
        if (m_also)
            m_also->Take(event);
    }
}

void CounterFloors::Reset(const JournalEvent& e)
{
    // The Ids stay linked: a copy from before the reset may still be restored.
    m_floors.fill(0);
    m_raised = 0;
    // The first line of the reset or close: its time is what the operator knows it by.
    if (!m_reset || m_reset->kind != e.kind || m_reset->when != e.when ||
        m_reset->station != e.station)
        m_reset = e;
}

qint64& CounterFloors::FloorOf(qint32 id)
{
    auto line = m_lineOf.find(id);
    if (line == m_lineOf.end()) {
        line = m_lineOf.insert(id, int(m_floors.size()));
        m_floors.append(0);
    }
    return m_floors[*line];
}

void CounterFloors::SetFloor(qint32 id, qint64 floor)
{
    qint64& current = FloorOf(id);
    m_raised += (floor > 0 ? 1 : 0) - (current > 0 ? 1 : 0);
    current = floor;
}

void CounterFloors::Take(const JournalEvent& e)
{
    // A change undone in the same transaction never happened; an altered line is no
    // station's word.
    if (e.standing != JournalEvent::Standing::Good)
        return;
    if (JournalKinds::EndsCounters(e.kind)) {
        Reset(e);
        return;
    }
    if (!e.product.hasId)
        return;
    const JournalKind kind = e.kind;
    if (kind == JournalKind::Alterado) {
        if (e.previousId && e.previousId != e.product.id) {
            FloorOf(e.previousId);
            m_lineOf.insert(e.product.id, m_lineOf.value(e.previousId));
        } else if (!e.previousId) {
            // A new product starts from nothing, whatever an Id it shares once held.
            m_lineOf.insert(e.product.id, int(m_floors.size()));
            m_floors.append(0);
        }
        return;
    }
    if (kind == JournalKind::Reserva || kind == JournalKind::Elevado) {
        if (e.last <= 0 || e.last > LargestCounter)
            return;
        SetFloor(e.product.id, std::max(FloorOf(e.product.id), e.last));
    } else if (kind == JournalKind::Reduzido || kind == JournalKind::Devolvido) {
        // The journal itself says these numbers go out again.
        SetFloor(e.product.id, std::clamp<qint64>(e.first - 1, 0, LargestCounter));
    }
}
