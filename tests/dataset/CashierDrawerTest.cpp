#include "dataset/CashierDrawer.h"

#include "dataset/CashierPeriod.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

constexpr qint64 Real = 10000;
const QDateTime Morning(QDate(2026, 12, 16), QTime(8, 0));

// One line of a day's journal, a minute after the one before it.
struct Line
{
    JournalKind kind;
    const char* station;
    qint64 amount = 0; // the float, the withdrawal, the count; a sale's cash handed over
    qint64 change = 0; // a sale's
    qint64 pix = 0;    // a sale's
};

QVector<JournalEvent> Events(const std::vector<Line>& lines)
{
    QVector<JournalEvent> events;
    for (const Line& line : lines) {
        JournalEvent e;
        e.when = Morning.addSecs(60 * events.size());
        e.station = QString::fromLatin1(line.station);
        e.kind = line.kind;
        switch (line.kind) {
        case JournalKind::Suprimento:
            e.drawer.supplied = line.amount;
            break;
        case JournalKind::Sangria:
            e.drawer.withdrawn = line.amount;
            break;
        case JournalKind::Contagem:
            e.drawer.counted = line.amount;
            break;
        case JournalKind::Venda:
            e.sale = events.size() + 1;
            e.paid.handed = line.amount;
            e.paid.change = line.change;
            e.paid.cash = line.amount - line.change;
            e.paid.pix = line.pix;
            break;
        default:
            break;
        }
        events << e;
    }
    return events;
}

using K = JournalKind;
constexpr Line Float(const char* station, qint64 amount)
{
    return {K::Suprimento, station, amount};
}
constexpr Line Withdrawal(const char* station, qint64 amount)
{
    return {K::Sangria, station, amount};
}
constexpr Line Counted(const char* station, qint64 amount)
{
    return {K::Contagem, station, amount};
}
constexpr Line CashSale(const char* station, qint64 handed, qint64 change)
{
    return {K::Venda, station, handed, change};
}
constexpr Line PixSale(const char* station, qint64 pix)
{
    return {K::Venda, station, 0, 0, pix};
}
constexpr Line Opened(const char* station)
{
    return {K::Gaveta, station};
}
constexpr Line Close(const char* station)
{
    return {K::Fechamento, station};
}

// What one station's drawer should say at the end of the lines.
struct Drawer
{
    const char* station;
    qint64 floats;
    qint64 cashSales;
    qint64 withdrawals;
    qint64 expected;
    std::optional<qint64> counted;
    qint64 difference;
    bool needsCount;
    qint64 openings = 0;
};

struct Case
{
    const char* what;
    std::vector<Line> lines;
    std::vector<Drawer> drawers; // of the period still open, by station
    bool kept = true;
};

class DrawerArithmetic : public ::testing::TestWithParam<Case>
{};

TEST_P(DrawerArithmetic, TheOpenPeriodsDrawersAreAsTheJournalTellsThem)
{
    const Case& c = GetParam();
    const QVector<CashierPeriod> periods =
        CashierPeriods::FromEvents(Events(c.lines), Morning.addSecs(3600 * 10));
    const CashierPeriod& open = periods.last();
    EXPECT_EQ(open.drawerKept, c.kept);
    ASSERT_EQ(open.drawers.size(), qsizetype(c.drawers.size()));
    for (size_t i = 0; i < c.drawers.size(); ++i) {
        const Drawer& want = c.drawers[i];
        const StationDrawer& got = open.drawers[qsizetype(i)];
        SCOPED_TRACE(want.station);
        EXPECT_EQ(got.station, QString::fromLatin1(want.station));
        EXPECT_EQ(got.floats, want.floats);
        EXPECT_EQ(got.cashSales, want.cashSales);
        EXPECT_EQ(got.withdrawals, want.withdrawals);
        EXPECT_EQ(got.Expected(), want.expected);
        EXPECT_EQ(got.counted, want.counted);
        EXPECT_EQ(got.Difference(), want.difference);
        EXPECT_EQ(got.NeedsCount(), want.needsCount);
        EXPECT_EQ(got.openings, want.openings);
        // The period's own look-up finds the same drawer.
        EXPECT_EQ(open.DrawerOf(got.station).Expected(), want.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Journal, DrawerArithmetic,
    ::testing::Values(
        Case{"a float and a cash sale with its change",
             {Float("CAIXA01", 100 * Real), CashSale("CAIXA01", 20 * Real, 3 * Real)},
             {{"CAIXA01", 100 * Real, 17 * Real, 0, 117 * Real, std::nullopt, 0, true}}},
        Case{"a count after the last movement stands",
             {Float("CAIXA01", 100 * Real), CashSale("CAIXA01", 20 * Real, 3 * Real),
              Counted("CAIXA01", 117 * Real)},
             {{"CAIXA01", 100 * Real, 17 * Real, 0, 117 * Real, 117 * Real, 0, false}}},
        Case{"a count before a withdrawal no longer tells the drawer",
             {Float("CAIXA01", 100 * Real), Counted("CAIXA01", 100 * Real),
              Withdrawal("CAIXA01", 50 * Real)},
             {{"CAIXA01", 100 * Real, 0, 50 * Real, 50 * Real, std::nullopt, 0, true}}},
        Case{"a count before and after a withdrawal: the one after",
             {Float("CAIXA01", 100 * Real), CashSale("CAIXA01", 20 * Real, 3 * Real),
              Counted("CAIXA01", 117 * Real), Withdrawal("CAIXA01", 50 * Real),
              Counted("CAIXA01", 66 * Real)},
             {{"CAIXA01", 100 * Real, 17 * Real, 50 * Real, 67 * Real, 66 * Real, -1 * Real,
               false}}},
        Case{"the last of two counts, over what was expected",
             {Float("CAIXA01", 100 * Real), Counted("CAIXA01", 90 * Real),
              Counted("CAIXA01", 102 * Real)},
             {{"CAIXA01", 100 * Real, 0, 0, 100 * Real, 102 * Real, 2 * Real, false}}},
        Case{"several stations, one of them not counted, by name",
             {Float("CAIXA02", 50 * Real), Float("CAIXA01", 100 * Real),
              CashSale("CAIXA02", 10 * Real, 0), Withdrawal("CAIXA02", 20 * Real),
              CashSale("CAIXA01", 50 * Real, 25000), Counted("CAIXA02", 45 * Real)},
             {{"CAIXA01", 100 * Real, 475000, 0, 1475000, std::nullopt, 0, true},
              {"CAIXA02", 50 * Real, 10 * Real, 20 * Real, 40 * Real, 45 * Real, 5 * Real, false}}},
        Case{"a sale by PIX leaves the drawer and its count as they were",
             {Float("CAIXA01", 100 * Real), Counted("CAIXA01", 100 * Real),
              PixSale("CAIXA01", 7 * Real)},
             {{"CAIXA01", 100 * Real, 0, 0, 100 * Real, 100 * Real, 0, false}}},
        Case{"an opening outside a sale asks for a count again",
             {Float("CAIXA01", 100 * Real), Counted("CAIXA01", 100 * Real), Opened("CAIXA01"),
              Opened("CAIXA01")},
             {{"CAIXA01", 100 * Real, 0, 0, 100 * Real, std::nullopt, 0, true, 2}}},
        Case{"a withdrawal past the drawer leaves less than nothing expected",
             {CashSale("CAIXA01", 10 * Real, 0), Withdrawal("CAIXA01", 30 * Real),
              Counted("CAIXA01", 0)},
             {{"CAIXA01", 0, 10 * Real, 30 * Real, -20 * Real, 0, 20 * Real, false}}},
        Case{"a close begins every drawer again",
             {Float("CAIXA01", 100 * Real), Counted("CAIXA01", 100 * Real), Close("CAIXA01"),
              Float("CAIXA01", 30 * Real)},
             {{"CAIXA01", 30 * Real, 0, 0, 30 * Real, std::nullopt, 0, true}}},
        Case{"sales alone keep no drawer to report",
             {CashSale("CAIXA01", 20 * Real, 3 * Real)},
             {{"CAIXA01", 0, 17 * Real, 0, 17 * Real, std::nullopt, 0, true}},
             false}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// The period a close ended keeps its drawers, counts among them; a period before any float
// keeps none.
TEST(DrawerPeriods, AClosedPeriodKeepsItsDrawersAndTheirCounts)
{
    const QVector<CashierPeriod> periods = CashierPeriods::FromEvents(
        Events({Float("CAIXA01", 100 * Real), CashSale("CAIXA01", 20 * Real, 3 * Real),
                Withdrawal("CAIXA01", 50 * Real), Counted("CAIXA01", 66 * Real), Close("CAIXA01"),
                PixSale("CAIXA01", 7 * Real)}),
        Morning.addSecs(3600 * 10));
    ASSERT_EQ(periods.size(), 2);
    ASSERT_TRUE(periods[0].closed);
    EXPECT_TRUE(periods[0].drawerKept);
    ASSERT_EQ(periods[0].drawers.size(), 1);
    EXPECT_EQ(periods[0].drawers[0].Expected(), 67 * Real);
    EXPECT_EQ(periods[0].drawers[0].counted, 66 * Real);
    EXPECT_FALSE(periods[1].drawerKept);
    EXPECT_EQ(periods[1].DrawerOf(QStringLiteral("CAIXA01")).Expected(), 0);
}

} // namespace
