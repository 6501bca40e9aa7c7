#pragma once

#include "dataset/CashierDrawer.h"
#include "dataset/PrintedVoucher.h"
#include "journal/JournalDisk.h"
#include "journal/JournalEnd.h"
#include "journal/JournalEvent.h"
#include "journal/RealJournalDisk.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// Vouchers of one product at one price that one station printed.
struct PeriodSales
{
    QString station;
    VoucherProduct product;
    qint64 vouchers = 0;
    qint64 amount = 0;
};

// Numbers that were used and are not known to be on paper.
struct UnprintedNumbers
{
    enum class Reason
    {
        Cancelled,   // the destination dialog was cancelled
        Unconfirmed, // printing stopped; the voucher that had begun may be on paper
        NoRecord,    // taken, and the station never said what came of them
    };
    Reason reason = Reason::NoRecord;
    QDateTime when;
    QString station;
    VoucherProduct product;
    qint64 first = 0;
    qint64 last = 0;
    QString detail;
};

// Vouchers of one product handed in at the counter in a period, and those of the period's
// still out.
struct PeriodHandIns
{
    QString produto;
    qint64 received = 0;
    qint64 open = 0;
};

// One station's money in a period: what its sales took by method, what their vouchers on
// paper came to, and its vouchers issued outside a sale.
struct PeriodPayments
{
    QString station;
    JournalEvent::Payment paid;
    qint64 salesPrinted = 0;
    qint64 outside = 0;
    // Paid for and not on paper (a printer that stopped), or on paper and paid for in a
    // period before.
    qint64 PaidUnprinted() const { return paid.Total() - salesPrinted; }
};

// One period of the cashier's day as the journal tells it: from one close ("Fechar o Caixa")
// to the next, or to now. A counter reset does not end it, so that a reset chosen by
// mistake loses nothing.
struct CashierPeriod
{
    QDateTime from;
    QDateTime to;
    bool closed = false;
    QVector<PeriodSales> sales; // by station, then by product in order of first sale
    QVector<UnprintedNumbers> unprinted;
    QVector<JournalEvent> resets; // when and where the counters were reset
    // Counters lowered by a negative quantity: their numbers print again and count there.
    QVector<JournalEvent> reductions;
    // Lines that are not as a station wrote them, with where they are and why: in no total.
    QVector<JournalEvent> altered;
    // Last lines of a file cut short by a crash while they were written: in no total, and
    // what the issue before them came to is for the operator to settle.
    QVector<JournalEvent> interrupted;
    // The close that ended the period, from its "Redução" line: its running number and the
    // grand total of every printed voucher up to it.
    qint64 closeNumber = 0;
    qint64 grandTotal = 0;
    // The running numbers of its close's lines, from its first "Fechamento" to its "Redução".
    qint64 closeFirstSequence = 0;
    qint64 closeSequence = 0;
    qint64 reprints = 0;
    qint64 vouchers = 0;
    qint64 amount = 0;
    QVector<PrintedVoucher> printed; // in the order they printed
    // Per product, in order of first sale; empty when no voucher was handed in during the
    // period, so that a shop without the counter sees no such lines.
    QVector<PeriodHandIns> handIns;
    // Begun and not confirmed, not yet settled: also among unprinted, out of the total.
    QVector<UnconfirmedVoucher> unconfirmed;
    // By station, in the order of the stations' names; empty when the period had no sale, so
    // that a shop that does not sell that way sees no such lines.
    QVector<PeriodPayments> payments;
    // Every station's, added up.
    PeriodPayments AllPayments() const;
    // Every station's drawer with a sale or a line of its own, by name; drawerKept when the
    // period had a float, a withdrawal, a count or an opening, without which the report
    // shows no drawer. A period with a drawer kept has its payments, sale or not.
    QVector<StationDrawer> drawers;
    bool drawerKept = false;
    // The station's; empty when it had neither a sale nor a drawer's line.
    StationDrawer DrawerOf(const QString& station) const;

    QStringList Stations() const;
    qint64 StationVouchers(const QString& station) const;
    qint64 StationAmount(const QString& station) const;
};

namespace CashierPeriods {
// The events' periods in order, each ended by a close; the last is the one still open,
// up to now, and is always there. Where the journal's end record kept tells of lines taken
// from the journal's end, they are named in the last period; where it tells of a close
// whose lines are missing or changed, that close ends its period with the number and grand
// total kept. Raises AppError when an amount is beyond what money can hold.
QVector<CashierPeriod> FromEvents(const QVector<JournalEvent>& events, const QDateTime& now,
                                  const std::optional<JournalEnd>& kept = std::nullopt);
// The period open now.
CashierPeriod Current(const QString& folder, const QDateTime& now,
                      JournalDisk& disk = RealJournalDisk::Instance());
// The period open now, then every closed period of the last months, newest first.
QVector<CashierPeriod> NewestFirst(const QString& folder, const QDateTime& now, int months = 12,
                                   JournalDisk& disk = RealJournalDisk::Instance());
// Whether a reduction of product's numbers first..last gives voucher's number out again.
bool ReducedAgain(const PrintedVoucher& voucher, qint32 productId, qint64 first, qint64 last);
// What the vouchers printed in period that such a reduction gives out again were worth, as a
// negative amount: what the period's totals take back for them. Raises AppError as
// FromEvents does.
qint64 ReducedWorth(const CashierPeriod& period, qint32 productId, qint64 first, qint64 last);
// In the detail of a close's "Redução" line, what stands before the grand total.
inline QString GrandTotalLabel()
{
    return QStringLiteral("TOTAL GERAL ");
}
// What a close's "Redução" line keeps: its number and grand total; nothing for another line.
std::optional<JournalClose> CloseOf(const JournalEvent& e);
// The journal's last close, read back from now: what an end record made anew keeps.
JournalClose LastClose(const QString& folder, const QDateTime& now,
                       JournalDisk& disk = RealJournalDisk::Instance());
} // namespace CashierPeriods
