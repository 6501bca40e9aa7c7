#include "journal/JournalEnd.h"

#include "FaultyJournalDisk.h"
#include "TempAppDir.h"
#include "WaitFor.h"
#include "common/Clock.h"
#include "dataset/CashierPeriod.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QDateTime DayOne(QDate(2026, 12, 15), QTime(18, 0));
const QDateTime DayTwo(QDate(2026, 12, 16), QTime(12, 0));
const QDateTime Evening(QDate(2026, 12, 16), QTime(20, 0));
constexpr qint32 Pastel = 101010100;         // R$ 1.234,50, counter 41
constexpr qint32 PaoDeQueijo = 101010200;    // R$ 4,50
constexpr qint64 FirstGrandTotal = 37125000; // 3 pastéis and 2 pães de queijo

// Two days on paper, written by the catalogue's own code. Day one: 3 pastéis (42 to 44) and
// 2 pães de queijo (1 and 2), then the close, Nº 0001 with TOTAL GERAL R$ 3.712,50. Day two:
// 1 pastel (1) and 3 pães de queijo (1 to 3), R$ 1.248,00. The file's lines, from 0: the
// header, day one's reservations and prints (1 to 4), the close's (5 and 6 for the products,
// 7 its number and grand total) and day two's (8 to 11); each line's running number is its
// place.
class PaperDays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        SetFixedClock(DayOne);
        catalogue.Open(dir.file("Produtos.xml"));
        Sell(Pastel, 3);
        Sell(PaoDeQueijo, 2);
        catalogue.CloseDay();
        SetFixedClock(DayTwo);
        Sell(Pastel, 1);
        Sell(PaoDeQueijo, 3);
        // The last outcome's record is kept off the window's thread, within a moment.
        ASSERT_TRUE(WaitFor([this] {
            const std::optional<JournalEnd> end = JournalEndFile::Read(disk, dir.path());
            return end && end->sequence == 11;
        }));
        SetFixedClock(Evening);
    }
    void TearDown() override { SetFixedClock(QDateTime()); }
    void Sell(qint32 id, int count)
    {
        const auto numbers = catalogue.Reserve({catalogue.DataSet().FindId(id), true, id}, count);
        catalogue.RecordOutcome(numbers.vouchers, count, QString(), false);
    }
    QString Path() const { return catalogue.JournalFile(Evening); }
    QList<QByteArray> Lines() const
    {
        QList<QByteArray> lines = dir.read(QFileInfo(Path()).fileName()).split('\n');
        lines.removeLast();
        return lines;
    }
    void WriteLines(const QList<QByteArray>& lines) const
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join('\n') + '\n');
    }
    static QStringList Named(const CashierPeriod& period)
    {
        QStringList named;
        for (const JournalEvent& e : period.altered)
            named << e.why;
        return named;
    }

    TempAppDir dir;
    FaultyJournalDisk disk;
    ProductCatalogue catalogue{nullptr, disk};
};

struct HandChange
{
    const char* name;
    std::function<void(QList<QByteArray>&)> change;
    qint64 open;       // day two's total as the report gives it
    qint64 closed;     // day one's
    QString named;     // what the reports say of it, in part
    qint64 grandTotal; // the next close's TOTAL GERAL
};

constexpr qint64 DayTwoTotal = 12480000;
const QString Removed = QStringLiteral("verificação não confere");

const HandChange HandChanges[] = {
    {"the last line deleted", [](QList<QByteArray>& l) { l.removeLast(); }, 12345000,
     FirstGrandTotal, QStringLiteral("última sequência esperada 11, encontrada 10"),
     FirstGrandTotal + 12345000},
    {"the last two lines deleted", [](QList<QByteArray>& l) { l.remove(10, 2); }, 12345000,
     FirstGrandTotal, QStringLiteral("última sequência esperada 11, encontrada 9"),
     FirstGrandTotal + 12345000},
    {"the last day's lines deleted", [](QList<QByteArray>& l) { l.remove(8, 4); }, 0,
     FirstGrandTotal, QStringLiteral("última sequência esperada 11, encontrada 7"),
     FirstGrandTotal},
    {"the close's line deleted", [](QList<QByteArray>& l) { l.removeAt(7); }, DayTwoTotal,
     FirstGrandTotal, Removed, FirstGrandTotal + DayTwoTotal},
    {"the close's line edited",
     [](QList<QByteArray>& l) { l[7].replace("TOTAL GERAL 3712,50", "TOTAL GERAL 10,00"); },
     DayTwoTotal, FirstGrandTotal, Removed, FirstGrandTotal + DayTwoTotal},
    {"the close's every line deleted", [](QList<QByteArray>& l) { l.remove(5, 3); }, DayTwoTotal,
     FirstGrandTotal, Removed, FirstGrandTotal + DayTwoTotal},
    // The print of the first issue no longer follows a line: it is named and left out.
    {"the first line deleted", [](QList<QByteArray>& l) { l.removeAt(1); }, DayTwoTotal, 90000,
     Removed, FirstGrandTotal + DayTwoTotal},
};

class HandChanged : public PaperDays, public ::testing::WithParamInterface<HandChange>
{};

// Each change named on the day's report, in the reprint window's periods and on the close
// that follows; the totals those of the paper less only what is named; the next close is
// Nº 0002, its TOTAL GERAL what the paper's came to.
TEST_P(HandChanged, IsNamedAndTheNextCloseGoesOnFromThePaper)
{
    const HandChange& c = GetParam();
    QList<QByteArray> lines = Lines();
    ASSERT_EQ(lines.size(), 12);
    ASSERT_TRUE(lines[7].contains("TOTAL GERAL 3712,50"));
    c.change(lines);
    WriteLines(lines);

    const CashierPeriod today = CashierPeriods::Current(dir.path(), Evening);
    EXPECT_EQ(today.amount, c.open);
    const QVector<CashierPeriod> listed = CashierPeriods::NewestFirst(dir.path(), Evening);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].amount, c.open);
    EXPECT_EQ(listed[1].amount, c.closed);
    EXPECT_EQ(listed[1].closeNumber, 1);
    EXPECT_EQ(listed[1].grandTotal, FirstGrandTotal);
    const QStringList named = Named(listed[0]) + Named(listed[1]);
    EXPECT_FALSE(named.filter(c.named).isEmpty()) << named.join(u'|').toStdString();
    if (c.named != Removed) {
        EXPECT_FALSE(Named(today).filter(c.named).isEmpty()) << "on the day's report";
    }

    // The record keeps the last close: one before it whose lines are gone may then read without
    // its number, or within the next period, but no number is given twice.
    catalogue.CloseDay();
    const QVector<CashierPeriod> after = CashierPeriods::NewestFirst(dir.path(), Evening);
    ASSERT_GE(after.size(), 2);
    EXPECT_EQ(after[1].closeNumber, 2);
    EXPECT_EQ(after[1].grandTotal, c.grandTotal);
    for (qsizetype i = 2; i < after.size(); ++i)
        EXPECT_LT(after[i].closeNumber, 2);
    QStringList stillNamed;
    for (const CashierPeriod& period : after)
        stillNamed += Named(period);
    EXPECT_FALSE(stillNamed.filter(c.named).isEmpty())
        << "still named once the next writer went on";
    EXPECT_EQ(
        catalogue.Reserve({catalogue.DataSet().FindId(Pastel), true, Pastel}, 1).vouchers.first, 1);
}

INSTANTIATE_TEST_SUITE_P(, HandChanged, ::testing::ValuesIn(HandChanges), [](const auto& info) {
    std::string name;
    for (const char ch : std::string(info.param.name))
        if (std::isalnum(uchar(ch)))
            name += ch;
    return name;
});

// A close line given another number and total, with a check made to match (no secret keeps
// one from being computed): the record's number and total stand, and the difference is named.
TEST_F(PaperDays, ACloseLineForgedWithItsCheckIsNamedAndTheRecordsNumberStands)
{
    QVector<JournalEvent> events = Journal::Read(Path());
    ASSERT_EQ(events[6].kind, JournalKind::Reducao);
    events[6].first = events[6].last = 7;
    events[6].detail = QStringLiteral("FECHAMENTO DE CAIXA Nº 0007; TOTAL GERAL 10,00");
    QList<QByteArray> lines{Lines().first()};
    JournalChain chain;
    for (const JournalEvent& e : events)
        lines << Journal::Line(e, chain).chopped(2);
    WriteLines(lines);

    const QVector<CashierPeriod> listed = CashierPeriods::NewestFirst(dir.path(), Evening);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1].closeNumber, 1);
    EXPECT_EQ(listed[1].grandTotal, FirstGrandTotal);
    EXPECT_FALSE(Named(listed[0]).filter(QStringLiteral("Nº 0007")).isEmpty());
    catalogue.CloseDay();
    EXPECT_EQ(CashierPeriods::NewestFirst(dir.path(), Evening)[1].closeNumber, 2);
}

// A folder whose journal was written before the record: the first transaction makes it from
// what the journal holds, and a close line deleted afterwards repeats no number.
TEST_F(PaperDays, AFolderWithoutTheRecordMakesItFromTheJournal)
{
    ASSERT_TRUE(QFile::remove(JournalEndFile::FileFor(dir.path())));
    catalogue.Synchronize();
    EXPECT_FALSE(JournalEndFile::Read(disk, dir.path())) << "a transaction without lines";
    EXPECT_TRUE(Named(CashierPeriods::Current(dir.path(), Evening)).isEmpty());
    Sell(Pastel, 1);
    ASSERT_TRUE(WaitFor([this] {
        const std::optional<JournalEnd> end = JournalEndFile::Read(disk, dir.path());
        return end && end->sequence == 13;
    }));
    const std::optional<JournalEnd> made = JournalEndFile::Read(disk, dir.path());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->sequence, 13);
    EXPECT_EQ(made->close.number, 1);
    EXPECT_EQ(made->close.grandTotal, FirstGrandTotal);
    EXPECT_EQ(made->close.firstSequence, 5);
    EXPECT_EQ(made->close.sequence, 7);

    QList<QByteArray> lines = Lines();
    lines.removeAt(7);
    WriteLines(lines);
    catalogue.CloseDay();
    const QVector<CashierPeriod> after = CashierPeriods::NewestFirst(dir.path(), Evening);
    ASSERT_GE(after.size(), 2);
    EXPECT_EQ(after[1].closeNumber, 2);
    EXPECT_EQ(after[1].grandTotal, FirstGrandTotal + DayTwoTotal + 12345000);
}

// The key's line may be the first written to such a folder, by a writer of its own: the
// record it makes keeps the journal's last close all the same.
TEST_F(PaperDays, AFolderWithoutTheRecordGetsItsLastCloseFromTheKeysLine)
{
    ASSERT_TRUE(QFile::remove(JournalEndFile::FileFor(dir.path())));
    ASSERT_EQ(catalogue.CodeKey().size(), 32);
    const std::optional<JournalEnd> made = JournalEndFile::Read(disk, dir.path());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->sequence, 12);
    EXPECT_EQ(made->close.number, 1);
    EXPECT_EQ(made->close.grandTotal, FirstGrandTotal);
    EXPECT_EQ(made->close.firstSequence, 5);
    EXPECT_EQ(made->close.sequence, 7);
}

// Either slot torn by a crash while it was written: the other one is the record.
TEST_F(PaperDays, ARecordSlotTornLeavesTheOther)
{
    const QString path = JournalEndFile::FileFor(dir.path());
    const QByteArray whole = dir.read(QFileInfo(path).fileName());
    ASSERT_EQ(whole.size(), 512);
    const std::optional<JournalEnd> newest = JournalEndFile::Read(disk, dir.path());
    ASSERT_TRUE(newest);
    for (const int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        QByteArray torn = whole;
        torn[slot * 256 + 20] = torn[slot * 256 + 20] == '1' ? '2' : '1';
        dir.write(QFileInfo(path).fileName(), torn);
        const std::optional<JournalEnd> read = JournalEndFile::Read(disk, dir.path());
        ASSERT_TRUE(read);
        EXPECT_LE(read->sequence, newest->sequence);
        EXPECT_EQ(read->close.number, 1) << "each slot carries the close";
    }
}

} // namespace
