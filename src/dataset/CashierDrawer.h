#pragma once

#include "journal/JournalEvent.h"

#include <QString>
#include <QVector>
#include <optional>

// One station's drawer in a cashier's period, as the journal tells it: the cash that should
// be in it and, when it was counted after its cash last moved, what was there. Amounts in
// ten-thousandths.
struct StationDrawer
{
    QString station;
    qint64 floats = 0;      // put in ("Suprimento")
    qint64 cashSales = 0;   // what sales took in cash, net of their change
    qint64 withdrawals = 0; // taken out to the safe ("Sangria")
    qint64 openings = 0;    // opened outside a sale ("Gaveta")
    // A float, a sale with cash, a withdrawal or an opening came in the period.
    bool moved = false;
    // The last count, while no float, sale with cash, withdrawal or opening came after it: a
    // count older than the drawer's last movement no longer tells what is in it.
    std::optional<qint64> counted;

    qint64 Expected() const { return floats + cashSales - withdrawals; }
    // Over (above 0) or short of (below 0) what was expected; 0 without a count.
    qint64 Difference() const { return counted ? *counted - Expected() : 0; }
    bool NeedsCount() const { return moved && !counted; }
};

// The drawers of one period, folded from its journal lines in order: per station, its
// floats, sales in cash, withdrawals, openings and its last count. Only good lines are to be
// taken; a close's lines are the caller's to end the period with.
class CashierDrawer
{
public:
    // Raises AppError when an amount is beyond what money can hold.
    void Take(const JournalEvent& e);
    // A float, a withdrawal, a count or an opening: sales alone keep no drawer.
    bool Kept() const { return m_kept; }
    // Every station with a sale or a line of its drawer, by name.
    QVector<StationDrawer> Stations() const;

private:
    StationDrawer& Drawer(const QString& station);

    QVector<StationDrawer> m_stations;
    bool m_kept = false;
};
