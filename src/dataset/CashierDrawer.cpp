#include "dataset/CashierDrawer.h"

#include "common/AppError.h"

#include <algorithm>

namespace {

void Add(qint64& sum, qint64 value)
{
    if (__builtin_add_overflow(sum, value, &sum))
        throw AppError(QStringLiteral("O valor do relatório é grande demais para ser impresso."));
}

} // namespace

void CashierDrawer::Take(const JournalEvent& e)
{
    const auto moved = [](StationDrawer& drawer) {
        drawer.moved = true;
        drawer.counted.reset();
    };
    switch (e.kind) {
    case JournalKind::Venda: {
        StationDrawer& drawer = Drawer(e.station);
        Add(drawer.cashSales, e.paid.cash);
        // Cash in or out, change among it; a sale by PIX or card leaves the drawer shut.
        if (e.paid.handed > 0 || e.paid.cash != 0)
            moved(drawer);
        break;
    }
    case JournalKind::Suprimento:
        m_kept = true;
        Add(Drawer(e.station).floats, e.drawer.supplied);
        moved(Drawer(e.station));
        break;
    case JournalKind::Sangria:
        m_kept = true;
        Add(Drawer(e.station).withdrawals, e.drawer.withdrawn);
        moved(Drawer(e.station));
        break;
    case JournalKind::Gaveta:
        m_kept = true;
        ++Drawer(e.station).openings;
        moved(Drawer(e.station));
        break;
    case JournalKind::Contagem: {
        m_kept = true;
        Drawer(e.station).counted = e.drawer.counted;
        break;
    }
    default:
        break;
    }
}

QVector<StationDrawer> CashierDrawer::Stations() const
{
    QVector<StationDrawer> stations = m_stations;
    std::stable_sort(
        stations.begin(), stations.end(),
        [](const StationDrawer& a, const StationDrawer& b) { return a.station < b.station; });
    return stations;
}

StationDrawer& CashierDrawer::Drawer(const QString& station)
{
    for (StationDrawer& drawer : m_stations)
        if (drawer.station == station)
            return drawer;
    m_stations.append(StationDrawer{});
    m_stations.last().station = station;
    return m_stations.last();
}
