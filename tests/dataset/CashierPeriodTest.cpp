#include "dataset/CashierPeriod.h"

#include "TempAppDir.h"
#include "common/AppError.h"
#include "common/Clock.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"
#include "journal/JournalUndo.h"

#include <gtest/gtest.h>

namespace {

const QDateTime Morning(QDate(2026, 12, 16), QTime(8, 2));
// Stands for the moment of reading: an open period has no close to end it, so its end is this
// time.
const QDateTime Evening(QDate(2026, 12, 16), QTime(18, 40));

// A day's journal written line by line, a minute apart.
class Day
{
public:
    Day& Line(JournalKind kind, const QString& station, qint32 id, qint64 price, qint64 first,
              qint64 last, const QString& detail = QString())
    {
        JournalEvent e;
        e.when = Morning.addSecs(60 * events.size());
        e.station = station;
        e.kind = kind;
        e.product.hasId = id != 0;
        e.product.id = id;
        e.product.produto = id == 1 ? QStringLiteral("Pastel") : QStringLiteral("Caldo de Cana");
        e.product.precoCurrency = price;
        e.first = first;
        e.last = last;
        e.count = int(last - first + 1);
        e.detail = detail;
        events << e;
        return *this;
    }
    // One issue of a station: reserved, then printed of them, then the rest as kind.
    Day& Issue(const QString& station, qint32 id, qint64 price, qint64 first, int count,
               int printed, JournalKind rest = JournalKind::Unknown, int givenBack = 0)
    {
        const qint64 last = first + count - 1;
        Line(JournalKind::Reserva, station, id, price, first, last);
        if (givenBack > 0)
            Line(JournalKind::Devolvido, station, id, price, last - givenBack + 1, last);
        if (printed > 0)
            Line(JournalKind::Impresso, station, id, price, first, first + printed - 1);
        if (printed < count && rest != JournalKind::Unknown)
            Line(rest, station, id, price, first + printed, last, "motivo");
        return *this;
    }
    QVector<CashierPeriod> Periods() const
    {
        QVector<JournalEvent> read = events;
        JournalUndo::Settle(read);
        return CashierPeriods::FromEvents(read, Evening);
    }

    QVector<JournalEvent> events;
};

using Reason = UnprintedNumbers::Reason;

// Holds just the fields compared, with an equality of its own, so that a whole list can be checked
// in one EXPECT_EQ.
struct Unprinted
{
    Reason reason;
    qint64 first;
    qint64 last;
    bool operator==(const Unprinted&) const = default;
};

std::vector<Unprinted> UnprintedOf(const CashierPeriod& period)
{
    std::vector<Unprinted> found;
    for (const UnprintedNumbers& u : period.unprinted)
        found.push_back({u.reason, u.first, u.last});
    return found;
}

TEST(CashierPeriod, OnlyVouchersOnPaperAreInTheAmountsAndTheRestIsListedApart)
{
    struct Case
    {
        const char* name;
        Day day;
        qint64 vouchers;
        qint64 amount;
        std::vector<Unprinted> unprinted;
    };
    const Case cases[] = {
        {"three printed", Day().Issue("CAIXA01", 1, 42500, 42, 3, 3), 3, 127500, {}},
        {"cancelled in the destination dialog",
         Day().Issue("CAIXA01", 1, 42500, 42, 2, 0, JournalKind::Cancelado),
         0,
         0,
         {{Reason::Cancelled, 42, 43}}},
        {"a printer that failed on the second of three: the begun one is kept, the last given "
         "back",
         Day().Issue("CAIXA01", 1, 42500, 42, 3, 1, JournalKind::Falha, 1),
         1,
         42500,
         {{Reason::Unconfirmed, 43, 43}}},
        {"stopped by the operator after the first: the rest given back",
         Day().Issue("CAIXA01", 1, 42500, 42, 3, 1, JournalKind::Cancelado, 2),
         1,
         42500,
         {}},
        {"a printer refused at once: everything given back, nothing used",
         Day().Issue("CAIXA01", 1, 42500, 42, 2, 0, JournalKind::Falha, 2),
         0,
         0,
         {}},
        {"a station killed after its reservation",
         Day().Issue("CAIXA01", 1, 42500, 42, 2, 0),
         0,
         0,
         {{Reason::NoRecord, 42, 43}}},
        {"killed after giving some back but before saying what printed",
         Day().Issue("CAIXA01", 1, 42500, 42, 3, 0, JournalKind::Unknown, 1),
         0,
         0,
         {{Reason::NoRecord, 42, 43}}},
        {"a reservation whose catalogue write failed is no reservation",
         Day()
             .Line(JournalKind::Reserva, "CAIXA01", 1, 42500, 42, 43)
             .Line(JournalKind::Desfeito, "CAIXA01", 1, 42500, 42, 43,
                   QStringLiteral("não gravado: Reserva")),
         0,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<CashierPeriod> periods = c.day.Periods();
        ASSERT_EQ(periods.size(), 1);
        EXPECT_EQ(periods[0].vouchers, c.vouchers);
        EXPECT_EQ(periods[0].amount, c.amount);
        EXPECT_EQ(UnprintedOf(periods[0]), c.unprinted);
        EXPECT_FALSE(periods[0].closed);
        EXPECT_EQ(periods[0].to, Evening);
    }
}

TEST(CashierPeriod, StationsAndPricesAreKeptApartAndADeletedProductKeepsItsPrice)
{
    Day day;
    day.Issue("CAIXA01", 1, 42500, 42, 2, 2)
        .Issue("CAIXA02", 1, 42500, 44, 1, 1)
        .Issue("CAIXA01", 2, 30000, 1, 1, 1)
        .Issue("CAIXA01", 1, 50000, 45, 1, 1); // the price changed during the day
    const CashierPeriod period = day.Periods().last();
    EXPECT_EQ(period.Stations(), (QStringList{"CAIXA01", "CAIXA02"}));
    ASSERT_EQ(period.sales.size(), 4);
    EXPECT_EQ(period.sales[0].product.produto, "Pastel");
    EXPECT_EQ(period.sales[0].vouchers, 2);
    EXPECT_EQ(period.sales[0].amount, 85000);
    EXPECT_EQ(period.sales[2].product.precoCurrency, 50000);
    EXPECT_EQ(period.sales[3].station, "CAIXA02");
    EXPECT_EQ(period.StationAmount("CAIXA01"), 85000 + 30000 + 50000);
    EXPECT_EQ(period.StationVouchers("CAIXA02"), 1);
    EXPECT_EQ(period.vouchers, 5);
    EXPECT_EQ(period.amount, 85000 + 42500 + 30000 + 50000);
    EXPECT_EQ(period.from, Morning);
}

TEST(CashierPeriod, AResetKeepsThePeriodAndACloseEndsIt)
{
    Day day;
    day.Issue("CAIXA01", 1, 42500, 42, 2, 2)
        .Line(JournalKind::Zerado, "CAIXA01", 1, 42500, 0, 43)
        .Issue("CAIXA02", 1, 42500, 1, 1, 1)
        // An issue under way when another station closes ends in the next period.
        .Line(JournalKind::Reserva, "CAIXA02", 1, 42500, 2, 3)
        .Line(JournalKind::Fechamento, "CAIXA01", 1, 42500, 0, 3)
        .Line(JournalKind::Fechamento, "CAIXA01", 2, 30000, 0, 0);
    day.events.last().when = day.events[day.events.size() - 2].when; // one close, two lines
    const QDateTime closedAt = day.events.last().when;
    day.Line(JournalKind::Impresso, "CAIXA02", 1, 42500, 2, 3);
    const QVector<CashierPeriod> periods = day.Periods();
    ASSERT_EQ(periods.size(), 2);
    EXPECT_TRUE(periods[0].closed);
    EXPECT_EQ(periods[0].to, closedAt);
    EXPECT_EQ(periods[0].vouchers, 3) << "the reset lost nothing";
    ASSERT_EQ(periods[0].resets.size(), 1);
    EXPECT_EQ(periods[0].resets[0].station, "CAIXA01");
    EXPECT_TRUE(periods[0].unprinted.isEmpty()) << "the issue under way printed after all";
    EXPECT_EQ(periods[1].vouchers, 2);
    ASSERT_EQ(periods[1].printed.size(), 2);
    EXPECT_EQ(periods[1].printed[1].number, 3);
    EXPECT_EQ(periods[1].printed[1].Position(), 2);
    EXPECT_EQ(periods[1].printed[1].series.count, 2);

    // Two closes by one station within one second, a sale between them.
    Day quick;
    quick.Line(JournalKind::Fechamento, "CAIXA01", 1, 42500, 0, 2)
        .Line(JournalKind::Fechamento, "CAIXA01", 2, 30000, 0, 0)
        .Issue("CAIXA01", 1, 42500, 1, 1, 1)
        .Line(JournalKind::Fechamento, "CAIXA01", 1, 42500, 0, 1)
        .Line(JournalKind::Fechamento, "CAIXA01", 2, 30000, 0, 0);
    for (JournalEvent& e : quick.events)
        e.when = Morning;
    const QVector<CashierPeriod> three = quick.Periods();
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[1].vouchers, 1);
    EXPECT_TRUE(three[1].closed);
    EXPECT_EQ(three[2].vouchers, 0);

    Day closedOnly;
    closedOnly.Line(JournalKind::Fechamento, "CAIXA01", 0, 0, 0, 0);
    const QVector<CashierPeriod> empty = closedOnly.Periods();
    ASSERT_EQ(empty.size(), 2);
    EXPECT_EQ(empty[1].from, closedOnly.events[0].when) << "an empty period runs from the close";
    EXPECT_EQ(empty[1].vouchers, 0);
}

TEST(CashierPeriod, AnAmountBeyondWhatMoneyHoldsIsRefused)
{
    Day day;
    // Two vouchers at half the maximum come to one below the limit of qint64 and still fit; the
    // third would overflow. The sum has to be refused, not wrapped into a wrong total.
    day.Issue("CAIXA01", 1, std::numeric_limits<qint64>::max() / 2, 1, 3, 3);
    EXPECT_THROW(day.Periods(), AppError);
}

TEST(CashierPeriod, TheOpenPeriodIsTheSameWhenOnlyItsEndOfTheMonthIsRead)
{
    TempAppDir dir;
    Day month;
    month.Issue("CAIXA01", 1, 42500, 1, 2, 2)
        .Line(JournalKind::Fechamento, "CAIXA01", 1, 42500, 0, 2)
        .Issue("CAIXA01", 1, 42500, 1, 1, 1)
        .Line(JournalKind::Fechamento, "CAIXA01", 1, 42500, 0, 1)
        .Line(JournalKind::Reserva, "CAIXA02", 1, 42500, 1, 3) // under way across the close
        .Line(JournalKind::Fechamento, "CAIXA01", 1, 42500, 0, 3)
        .Line(JournalKind::Impresso, "CAIXA02", 1, 42500, 1, 3)
        .Issue("CAIXA01", 1, 42500, 4, 1, 0, JournalKind::Cancelado);
    Journal::Append(Journal::FileFor(dir.path(), Morning.date()), month.events);
    const CashierPeriod current = CashierPeriods::Current(dir.path(), Evening);
    const CashierPeriod whole = month.Periods().last();
    EXPECT_EQ(current.vouchers, 3);
    EXPECT_EQ(current.amount, whole.amount);
    EXPECT_EQ(current.from, whole.from);
    ASSERT_EQ(current.printed.size(), 3);
    EXPECT_EQ(current.printed[2].Position(), 3);
    EXPECT_EQ(current.printed[2].series.count, 3) << "matched to its reservation before the close";
    EXPECT_EQ(UnprintedOf(current), UnprintedOf(whole));
}

// The real catalogue code writes what the report reads, across months and a restart.
TEST(CashierPeriod, TheCatalogueJournalGivesTheCurrentAndTheClosedPeriods)
{
    TempAppDir dir;
    dir.copyData("e2e/Produtos.xml", "Produtos.xml");
    const ProductCatalogue::RowRef pastel{0, true, 101010100};
    {
        SetFixedClock(QDateTime(QDate(2026, 11, 30), QTime(20, 0)));
        ProductCatalogue catalogue;
        catalogue.Open(dir.file("Produtos.xml"));
        auto numbers = catalogue.Reserve(pastel, 2);
        numbers.vouchers.empresa = QStringLiteral("Pastelaria São João");
        catalogue.RecordOutcome(numbers.vouchers, 2, QString(), false);
        catalogue.CloseDay();
        SetFixedClock(QDateTime(QDate(2026, 11, 30), QTime(23, 0)));
        numbers = catalogue.Reserve(pastel, 3);
        catalogue.RecordOutcome(numbers.vouchers, 3, QString(), false);
    }
    SetFixedClock(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    ProductCatalogue catalogue;
    catalogue.Open(dir.file("Produtos.xml"));
    const auto numbers = catalogue.Reserve(pastel, 1);
    catalogue.RecordOutcome(numbers.vouchers, 0, QString(), true);

    const QDateTime now(QDate(2026, 12, 1), QTime(10, 0));
    const CashierPeriod current = CashierPeriods::Current(dir.path(), now);
    EXPECT_EQ(current.from, QDateTime(QDate(2026, 11, 30), QTime(23, 0)))
        << "the period began in the month before";
    EXPECT_EQ(current.vouchers, 3);
    EXPECT_EQ(current.amount, 3 * 12345000LL);
    ASSERT_EQ(current.unprinted.size(), 1);
    EXPECT_EQ(current.unprinted[0].first, 4);
    EXPECT_EQ(current.unprinted[0].reason, Reason::Cancelled);

    const QVector<CashierPeriod> all = CashierPeriods::NewestFirst(dir.path(), now);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].vouchers, current.vouchers);
    EXPECT_FALSE(all[0].closed);
    const CashierPeriod& closed = all[1];
    EXPECT_TRUE(closed.closed);
    EXPECT_EQ(closed.vouchers, 2);
    ASSERT_EQ(closed.printed.size(), 2);
    EXPECT_EQ(closed.printed[0].number, 42);
    EXPECT_EQ(closed.printed[1].series.empresa, QStringLiteral("Pastelaria São João"));
    SetFixedClock(QDateTime());
}

} // namespace

namespace {

TEST(CashierPeriod, SecondCopiesAndAReductionAreOnTheReportAndReusedNumbersCountOnce)
{
    Day day;
    day.Issue("CAIXA01", 1, 65000, 42, 3, 3)
        .Line(JournalKind::Reimpressao, "CAIXA01", 1, 65000, 43, 43)
        .Line(JournalKind::Reimpressao, "CAIXA02", 1, 65000, 44, 44);
    day.Line(JournalKind::Reduzido, "CAIXA01", 1, 65000, 43, 44);
    day.events.last().count = -2;
    day.Issue("CAIXA02", 1, 65000, 43, 2, 2);
    const CashierPeriod period = day.Periods().last();
    EXPECT_EQ(period.reprints, 2);
    EXPECT_EQ(period.vouchers, 3) << "43 and 44 count where they printed last";
    EXPECT_EQ(period.amount, 3 * 65000);
    ASSERT_EQ(period.reductions.size(), 1);
    EXPECT_EQ(period.reductions[0].first, 43);
    EXPECT_EQ(period.reductions[0].last, 44);
    EXPECT_EQ(period.StationVouchers("CAIXA02"), 2);
    EXPECT_TRUE(period.altered.isEmpty());
}

// A voucher its printer did not confirm is out of the total until the operator settles it;
// then it is a sale of its station, once, no longer listed apart. Nothing else settles it.
TEST(CashierPeriod, AnUnconfirmedVoucherCountsOnceTheOperatorHasSettledIt)
{
    // 42 printed, 43 begun and not confirmed, 44 given back.
    const auto failed = [] {
        return Day().Issue("CAIXA01", 1, 42500, 42, 3, 1, JournalKind::Falha, 1);
    };
    Day reduced = failed();
    reduced.Line(JournalKind::Reduzido, "CAIXA01", 1, 42500, 43, 43);
    reduced.events.last().count = -1;
    struct Case
    {
        const char* name;
        Day day;
        qint64 vouchers;
        std::vector<Unprinted> unprinted;
        std::vector<qint64> unconfirmed;
    };
    const Case cases[] = {
        {"not yet settled", failed(), 1, {{Reason::Unconfirmed, 43, 43}}, {43}},
        {"found whole on paper",
         failed().Line(JournalKind::Confirmado, "CAIXA01", 1, 42500, 43, 43),
         2,
         {},
         {}},
        {"printed again as the original",
         failed().Line(JournalKind::Reemitido, "CAIXA01", 1, 42500, 43, 43),
         2,
         {},
         {}},
        {"another station's line is its own sale and settles nothing of this one",
         failed().Line(JournalKind::Confirmado, "CAIXA02", 1, 42500, 43, 43),
         2,
         {{Reason::Unconfirmed, 43, 43}},
         {43}},
        {"the give-back failed: only the begun one may be on paper",
         Day()
             .Issue("CAIXA01", 1, 42500, 42, 3, 1, JournalKind::Falha)
             .Line(JournalKind::Confirmado, "CAIXA01", 1, 42500, 43, 43),
         2,
         {{Reason::Unconfirmed, 44, 44}},
         {}},
        {"the same number printed after a reset is another voucher",
         failed()
             .Line(JournalKind::Zerado, "CAIXA01", 0, 0, 0, 0)
             .Issue("CAIXA01", 1, 42500, 43, 1, 1),
         2,
         {{Reason::Unconfirmed, 43, 43}},
         {43}},
        {"a reduction gives the number out again", reduced, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CashierPeriod period = c.day.Periods().last();
        EXPECT_EQ(period.vouchers, c.vouchers);
        EXPECT_EQ(period.amount, c.vouchers * 42500);
        EXPECT_EQ(UnprintedOf(period), c.unprinted);
        std::vector<qint64> unconfirmed;
        for (const UnconfirmedVoucher& u : period.unconfirmed)
            unconfirmed.push_back(u.voucher.number);
        EXPECT_EQ(unconfirmed, c.unconfirmed);
    }

    // A second copy of a voucher found on paper prints the time it was sent; one printed again
    // prints its own. Both keep their place in the issue.
    for (const JournalKind kind : {JournalKind::Confirmado, JournalKind::Reemitido}) {
        SCOPED_TRACE(JournalKinds::Spelling(kind).toStdString());
        Day day = failed();
        const QDateTime sent = day.events.last().when; // the failure's line
        day.Line(kind, "CAIXA01", 1, 42500, 43, 43);
        const CashierPeriod period = day.Periods().last();
        ASSERT_EQ(period.printed.size(), 2);
        const PrintedVoucher& v = period.printed.last();
        EXPECT_EQ(v.number, 43);
        EXPECT_EQ(v.Position(), 2);
        EXPECT_EQ(v.series.count, 3);
        EXPECT_EQ(v.series.when, kind == JournalKind::Confirmado ? sent : day.events.last().when);
    }
}

} // namespace
