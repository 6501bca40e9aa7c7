#include "dataset/CounterFloors.h"

#include "common/Seams.h"
#include "dataset/CashierPeriod.h"

#include <algorithm>
#include <limits>

namespace {
// A counter holds a 32-bit number: a line that names more was not written by a station.
constexpr qint64 LargestCounter = std::numeric_limits<qint32>::max();

bool g_off = false;
const bool g_seam = RegisterSeam([] { g_off = false; });

bool EndsEveryCounter(const JournalEvent& event)
{
    return event.kind == CashierPeriods::ResetKind() || event.kind == CashierPeriods::CloseKind();
}
} // namespace

void CounterFloors::SetOffForBenchmark(bool off)
{
    g_off = off;
}

bool CounterFloors::Off()
{
    return g_off;
}

void CounterFloors::SetFolder(const QString& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_tails.clear();
    m_lineOf.clear();
    m_floors.clear();
    m_raised = 0;
}

void CounterFloors::ReadFromStart(const QDateTime& now)
{
    m_tails.clear();
    m_lineOf.clear();
    m_floors.clear();
    m_raised = 0;
    // Back from now's month to the one that holds the last reset or close; the floors then
    // follow the months forward.
    QVector<QVector<JournalEvent>> months;
    const QDate thisMonth(now.date().year(), now.date().month(), 1);
    for (int back = 0; back < MonthsBack; ++back) {
        JournalTail tail{Journal::FileFor(m_folder, thisMonth.addMonths(-back))};
        Journal::NewLines lines = Journal::ReadNew(tail);
        m_tails.prepend(tail);
        const bool hasReset =
            std::any_of(lines.events.cbegin(), lines.events.cend(), EndsEveryCounter);
        months.prepend(std::move(lines.events));
        if (hasReset)
            break;
    }
    for (const QVector<JournalEvent>& events : months)
        for (const JournalEvent& event : events)
            Take(event);
}

void CounterFloors::Update(const QDateTime& now)
{
    const QString current = Journal::FileFor(m_folder, now.date());
    if (m_tails.isEmpty()) {
        ReadFromStart(now);
        return;
    }
    if (m_tails.last().path != current)
        m_tails.append(JournalTail{current});
    for (JournalTail& tail : m_tails) {
        Journal::NewLines lines = Journal::ReadNew(tail);
        // A file saved over by an editor may differ anywhere: start again.
        if (lines.restarted) {
            ReadFromStart(now);
            return;
        }
        for (const JournalEvent& event : lines.events)
            Take(event);
    }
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
    if (EndsEveryCounter(e)) {
        // The Ids stay linked: a copy from before the reset may still be restored.
        m_floors.fill(0);
        m_raised = 0;
        return;
    }
    if (!e.product.hasId)
        return;
    const QString& kind = e.kind;
    if (kind == SavedKind()) {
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
    if (kind == QLatin1String("Reserva") || kind == RaisedKind()) {
        if (e.last <= 0 || e.last > LargestCounter)
            return;
        SetFloor(e.product.id, std::max(FloorOf(e.product.id), e.last));
    } else if (kind == QLatin1String("Reduzido") || kind == QLatin1String("Devolvido")) {
        // The journal itself says these numbers go out again.
        SetFloor(e.product.id, std::clamp<qint64>(e.first - 1, 0, LargestCounter));
    }
}
