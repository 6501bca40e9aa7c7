#include "FaultyJournalDisk.h"
#include "TempAppDir.h"
#include "WaitFor.h"
#include "common/AppError.h"
#include "common/Clock.h"
#include "dataset/CashierPeriod.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"
#include "journal/JournalEnd.h"
#include "journal/JournalReader.h"
#include "journal/RealJournalDisk.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace {

const QDateTime Now(QDate(2026, 12, 16), QTime(18, 40));
constexpr qint32 Pastel = 101010100;      // R$ 1.234,50, counter 41
constexpr qint32 PaoDeQueijo = 101010200; // R$ 4,50

// A day of three sales written by the catalogue's own code: 3 pastéis (42 to 44), 2 pães de
// queijo (1 and 2) and 1 pastel (45), R$ 4.947,00 in all. The file's lines then are the
// header and, from line 2 on, each issue's reservation followed by its print.
class CheckedJournal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFixedClock(Now);
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        catalogue.Open(dir.file("Produtos.xml"));
        Sell(Pastel, 3);
        Sell(PaoDeQueijo, 2);
        // The last outcome's flush is the flushing thread's: a fault set before it ran would
        // be that flush's and not the one the test means.
        const int synced = Sell(Pastel, 1);
        ASSERT_TRUE(
            WaitFor([&] { return disk.Count(FaultyJournalDisk::Step::Sync, Path()) > synced; }));
    }
    // Returns the month file's flushes before the outcome's.
    int Sell(qint32 id, int count)
    {
        const auto numbers = catalogue.Reserve({catalogue.DataSet().FindId(id), true, id}, count);
        const int synced = disk.Count(FaultyJournalDisk::Step::Sync, Path());
        catalogue.RecordOutcome(numbers.vouchers, count, QString(), false);
        return synced;
    }
    QString Path() const { return catalogue.JournalFile(Now); }
    QList<QByteArray> Lines() const
    {
        QList<QByteArray> lines = dir.read(QFileInfo(Path()).fileName()).split('\n');
        lines.removeLast(); // after the last line end
        return lines;
    }
    void WriteLines(const QList<QByteArray>& lines) const
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join('\n') + '\n');
    }
    CashierPeriod Period() const { return CashierPeriods::Current(dir.path(), Now); }

    TempAppDir dir;
    FaultyJournalDisk disk;
    ProductCatalogue catalogue{nullptr, disk};
};

struct Alteration
{
    const char* name;
    // Takes the list by value, so each change works on its own copy and the lines as written stay
    // intact for the next case.
    std::function<QList<QByteArray>(QList<QByteArray>)> change;
    qint64 amount;     // the report's total, ten-thousandths
    qint64 vouchers;   // vouchers in it
    QStringList named; // the altered lines the report names
};

QByteArray Field(const QByteArray& line, int index)
{
    // A line with fewer fields gives an empty value here, while WithField needs the field to
    // exist.
    return line.split(';').value(index);
}

QByteArray WithField(const QByteArray& line, int index, const QByteArray& value)
{
    QList<QByteArray> fields = line.split(';');
    fields[index] = value;
    return fields.join(';');
}

// Places of fields counted from 0, once a line is split at its semicolons.
constexpr int Price = 6, Last = 8, Count = 9;

const Alteration Alterations[] = {
    {"as written", [](QList<QByteArray> l) { return l; }, 49470000, 6, {}},
    {"a spreadsheet's save",
     [](QList<QByteArray> lines) {
         for (QByteArray& line : lines) {
             line.replace("\"", "").replace("\r", "").replace(",50;", ",5;").replace(",00;", ";");
             line.replace("\xEF\xBB\xBF", "");
         }
         return lines;
     },
     49470000,
     6,
     {}},
    {"a changed price",
     [](QList<QByteArray> l) {
         l[2] = WithField(l[2], Price, "1,00");
         return l;
     },
     12435000,
     3,
     {"linha 3 de Movimento-2026-12.csv"}},
    {"a removed line",
     [](QList<QByteArray> l) {
         l.removeAt(3);
         return l;
     },
     49380000,
     4,
     {"linha 4 de Movimento-2026-12.csv"}},
    {"an inserted line",
     [](QList<QByteArray> l) {
         l.insert(3, l[6]);
         return l;
     },
     49470000,
     6,
     {"linha 4 de Movimento-2026-12.csv"}},
    // Lines 4 and 5: the pães de queijo's print before its reservation. Both lines are named
    // and out of the total; the line after them holds.
    {"two lines swapped",
     [](QList<QByteArray> l) {
         l.swapItemsAt(3, 4);
         return l;
     },
     49380000,
     4,
     {"linha 4 de Movimento-2026-12.csv", "linha 5 de Movimento-2026-12.csv"}},
    // Lines 3 and 5, the two first prints: the reservation between them no longer follows
    // its line either.
    {"two lines swapped across a third",
     [](QList<QByteArray> l) {
         l.swapItemsAt(2, 4);
         return l;
     },
     12345000,
     1,
     {"linha 3 de Movimento-2026-12.csv", "linha 4 de Movimento-2026-12.csv",
      "linha 5 de Movimento-2026-12.csv"}},
    {"a forged undo of the last sale",
     [](QList<QByteArray> l) {
         QByteArray undo =
             WithField(l.last(), 3, JournalKinds::Spelling(JournalKind::Desfeito).toUtf8());
         undo = WithField(undo, 11, "não gravado: Impresso");
         l << undo;
         return l;
     },
     49470000,
     6,
     {"linha 8 de Movimento-2026-12.csv"}},
    {"a forged undo in the old form, without a check",
     [](QList<QByteArray> l) {
         l << "16/12/2026;18:40:00;CAIXA01;Desfeito;101010100;Pastel;1234,50;45;45;1;"
              "\"não gravado: Impresso\";\"\"\r";
         return l;
     },
     49470000,
     6,
     {"linha 8 de Movimento-2026-12.csv"}},
    {"Último 2.000.000",
     [](QList<QByteArray> l) {
         l[6] = WithField(l[6], Last, "2000000");
         return l;
     },
     37125000,
     5,
     {"linha 7 de Movimento-2026-12.csv"}},
    {"Último 100.000.000 with its quantity",
     [](QList<QByteArray> l) {
         l[6] = WithField(WithField(l[6], Last, "100000000"), Count, "99999956");
         return l;
     },
     37125000,
     5,
     {"linha 7 de Movimento-2026-12.csv"}},
    {"Último 2x10^9",
     [](QList<QByteArray> l) {
         l[6] = WithField(l[6], Last, "2000000000");
         return l;
     },
     37125000,
     5,
     {"linha 7 de Movimento-2026-12.csv"}},
};

TEST_F(CheckedJournal, WhatTheReportTotalsAndNamesForEachAlteredFile)
{
    const QList<QByteArray> written = Lines();
    ASSERT_EQ(written.size(), 7);
    // Each change starts from the lines as written, so the cases do not build on one another.
    for (const Alteration& a : Alterations) {
        SCOPED_TRACE(a.name);
        WriteLines(a.change(written));
        const CashierPeriod period = Period();
        EXPECT_EQ(period.amount, a.amount);
        EXPECT_EQ(period.vouchers, a.vouchers);
        QStringList named;
        for (const JournalEvent& e : period.altered)
            named << e.Where();
        EXPECT_EQ(named, a.named);
        for (const JournalEvent& e : period.altered)
            EXPECT_FALSE(e.why.isEmpty());
    }
}

// The last line torn at every byte, alone at the end or closed off by the next writer: a
// write interrupted, never an alteration, the totals those of the paper less only the line
// named, and its vouchers asked about as unconfirmed ones.
TEST_F(CheckedJournal, ALastLineTornAtAnyByteIsAnInterruptedWrite)
{
    const QList<QByteArray> written = Lines();
    const QByteArray last = written.last() + '\n'; // the last sale's print, voucher 45
    const QByteArray before = written.mid(0, written.size() - 1).join('\n') + '\n';
    // The end record as the power cut found it: the torn line had been on disk whole.
    const QString record = JournalEndFile::FileFor(dir.path());
    ASSERT_TRUE(WaitFor([&] {
        const std::optional<JournalEnd> end = JournalEndFile::Read(disk, dir.path());
        return end && end->sequence == 6;
    }));
    const QByteArray kept = dir.read(QFileInfo(record).fileName());
    for (const bool lineAfter : {false, true}) {
        for (qsizetype cut = 1; cut < last.size(); ++cut) {
            SCOPED_TRACE(QStringLiteral("%1 bytes, %2").arg(cut).arg(lineAfter).toStdString());
            QFile file(Path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(before + last.left(cut));
            file.close();
            QFile end(record);
            ASSERT_TRUE(end.open(QIODevice::WriteOnly | QIODevice::Truncate));
            end.write(kept);
            end.close();
            catalogue.Synchronize(); // another run of the program after the power cut
            if (lineAfter) {
                Sell(PaoDeQueijo, 1);
                // Its record, kept off this thread, before the next round puts back the old.
                ASSERT_TRUE(WaitFor([&] {
                    const std::optional<JournalEnd> end = JournalEndFile::Read(disk, dir.path());
                    return end && end->sequence == Journal::Read(Path()).last().sequence;
                }));
            }
            const CashierPeriod period = Period();
            const bool whole = cut >= last.size() - 2; // only its line end is missing
            EXPECT_TRUE(period.altered.isEmpty()) << period.altered.value(0).why.toStdString();
            EXPECT_EQ(period.interrupted.size(), whole ? 0 : 1);
            EXPECT_EQ(period.amount, (whole ? 49470000 : 37125000) + (lineAfter ? 45000 : 0));
            if (!whole) {
                ASSERT_EQ(period.unconfirmed.size(), 1);
                EXPECT_EQ(period.unconfirmed[0].voucher.number, 45);
            }
            // The reprint window's periods say the same of it.
            const CashierPeriod listed = CashierPeriods::NewestFirst(dir.path(), Now).first();
            EXPECT_EQ(listed.interrupted.size(), period.interrupted.size());
            EXPECT_EQ(listed.amount, period.amount);
            EXPECT_EQ(listed.unconfirmed.size(), period.unconfirmed.size());
        }
    }
}

// A power cut tears the last line: a write interrupted, named so before and after the next
// line closes it off, never an alteration; the chain goes on from the last whole line.
TEST_F(CheckedJournal, ATornLastLineIsAnInterruptedWriteBeforeAndAfterTheNextLine)
{
    QList<QByteArray> lines = Lines();
    lines.last().chop(9); // the check cut short, no line end
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
    file.close();
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after);
        if (after)
            Sell(PaoDeQueijo, 1);
        const CashierPeriod period = Period();
        EXPECT_EQ(period.amount, 37125000 + (after ? 45000 : 0));
        EXPECT_TRUE(period.altered.isEmpty());
        ASSERT_EQ(period.interrupted.size(), 1);
        EXPECT_EQ(period.interrupted[0].Where(), "linha 7 de Movimento-2026-12.csv");
    }
}

TEST_F(CheckedJournal, TheNextMonthContinuesTheChainAndAGapAtTheTurnIsSeen)
{
    const QDateTime nextMonth(QDate(2027, 1, 2), QTime(9, 0));
    SetFixedClock(nextMonth);
    Sell(Pastel, 1);
    QVector<JournalEvent> january = Journal::Read(catalogue.JournalFile(nextMonth));
    ASSERT_EQ(january.size(), 2);
    // December's six lines come before it.
    EXPECT_EQ(january[0].sequence, 7) << "the running number goes on from December";
    EXPECT_EQ(january[0].standing, JournalEvent::Standing::Good);

    // December's last line taken out: January's first no longer follows it.
    QList<QByteArray> december = Lines();
    december.removeLast();
    WriteLines(december);
    january = Journal::Read(catalogue.JournalFile(nextMonth));
    EXPECT_EQ(january[0].standing, JournalEvent::Standing::Altered);
    // Its predecessor is January's first line, which is unchanged in the file, so the gap shows
    // once and not on every later line.
    EXPECT_EQ(january[1].standing, JournalEvent::Standing::Good);
}

TEST_F(CheckedJournal, FormulasAreWrittenAsTextAndReadBackAsTyped)
{
    const QStringList names = {QStringLiteral("=HYPERLINK(\"x\")"),
                               QStringLiteral("+1+cmd|' /C calc'!A0"), QStringLiteral("-2"),
                               QStringLiteral("@SUM(A1)"), QStringLiteral("'=já com apóstrofo")};
    catalogue.DataSet().SetRecNo(catalogue.DataSet().FindId(PaoDeQueijo));
    for (const QString& name : names) {
        catalogue.LoadCurrent();
        const qint32 id = catalogue.SaveProduct(name, 2, QTime(9, 0));
        const auto numbers = catalogue.Reserve({catalogue.DataSet().FindId(id), true, id}, 1);
        catalogue.RecordOutcome(numbers.vouchers, 0, QStringLiteral("@Erro ao abrir a porta"),
                                false);
    }
    const QByteArray bytes = dir.read(QFileInfo(Path()).fileName());
    for (const QByteArray& line : bytes.split('\n'))
        for (const QByteArray& field : line.split(';')) {
            const QByteArray bare = field.startsWith('"') ? field.mid(1) : field;
            EXPECT_FALSE(bare.startsWith('=') || bare.startsWith('+') || bare.startsWith('@'))
                << line.toStdString();
        }
    QStringList read;
    for (const JournalEvent& e : Journal::Read(Path())) {
        EXPECT_EQ(e.standing, JournalEvent::Standing::Good) << e.Where().toStdString();
        if (e.kind == JournalKind::Falha) {
            read << e.product.produto;
            EXPECT_EQ(e.detail, "Erro ao abrir a porta");
        }
    }
    EXPECT_EQ(read, names);
}

TEST_F(CheckedJournal, TheValueColumnSumsToTheReportsTotal)
{
    qint64 sum = 0;
    // The header is skipped; lines that are no sale have to add nothing.
    for (const QByteArray& line : Lines().mid(1)) {
        const QByteArray value = Field(line, 10);
        // Rounded to whole centavos first, because the double is not exact, then scaled to
        // ten-thousandths: 1234,50 becomes 123450 and then 12345000.
        sum += qRound64(QString::fromUtf8(value).replace(u',', u'.').toDouble() * 100) * 100;
    }
    EXPECT_EQ(sum, Period().amount);
}

// A negative quantity that gives printed vouchers' numbers out again takes their worth back in
// its own Valor: the column sums to the report's total, whatever was printed again after it.
TEST_F(CheckedJournal, AReductionOfPrintedVouchersCarriesTheirWorthInValor)
{
    const struct
    {
        const char* name;
        std::function<void()> steps;
        QByteArray valor; // of the Reduzido line
    } cases[] = {
        {"two printed pastéis, sold again",
         [&] {
             catalogue.AddToCounter(catalogue.DataSet().FindId(Pastel), -2);
             Sell(Pastel, 2);
         },
         "-2469,00"},
        {"one pão de queijo, not sold again",
         [&] { catalogue.AddToCounter(catalogue.DataSet().FindId(PaoDeQueijo), -1); }, "-4,50"},
        {"numbers whose print was cancelled",
         [&] {
             const int row = catalogue.DataSet().FindId(Pastel);
             const auto numbers = catalogue.Reserve({row, true, Pastel}, 2);
             catalogue.RecordOutcome(numbers.vouchers, 0, QString(), true);
             catalogue.AddToCounter(row, -2);
         },
         "0,00"},
    };
    // Each case starts from the same journal, and from the end record that goes with it.
    const auto recordAtEnd = [&] {
        return WaitFor([&] {
            const std::optional<JournalEnd> end = JournalEndFile::Read(disk, dir.path());
            return end && end->sequence == Journal::Read(Path()).last().sequence;
        });
    };
    ASSERT_TRUE(recordAtEnd());
    const QList<QByteArray> sold = Lines();
    const QString record = JournalEndFile::FileFor(dir.path());
    const QByteArray kept = dir.read(QFileInfo(record).fileName());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLines(sold);
        QFile end(record);
        ASSERT_TRUE(end.open(QIODevice::WriteOnly | QIODevice::Truncate));
        end.write(kept);
        end.close();
        c.steps();
        ASSERT_TRUE(recordAtEnd());
        qint64 sum = 0;
        QByteArray valor;
        for (const QByteArray& line : Lines().mid(1)) {
            const QByteArray value = Field(line, 10);
            if (Field(line, 3) == "Reduzido")
                valor = value;
            sum += *Journal::ParseMoneyText(QString::fromUtf8(value));
        }
        EXPECT_EQ(valor, c.valor);
        const CashierPeriod period = Period();
        EXPECT_EQ(sum, period.amount);
        EXPECT_TRUE(period.altered.isEmpty()) << period.altered.value(0).why.toStdString();
    }
}

// A voucher its printer did not confirm, settled by the operator either way, is a sale in the
// Valor column and on the report alike; the lines check as any other.
TEST_F(CheckedJournal, ASettledVoucherIsASaleInTheValueColumnAndOnTheReport)
{
    const ProductCatalogue::RowRef pastel{catalogue.DataSet().FindId(Pastel), true, Pastel};
    const auto failed = catalogue.Reserve(pastel, 2); // 46 begun, 47 never given back
    catalogue.RecordOutcome(failed.vouchers, 0, QStringLiteral("Impressora parou de responder"),
                            false);
    ASSERT_EQ(Period().unconfirmed.size(), 1);
    catalogue.RecordSettled({failed.vouchers, 46}, false);
    const auto again = catalogue.Reserve(pastel, 1); // 48
    catalogue.RecordOutcome(again.vouchers, 0, QStringLiteral("Impressora parou de responder"),
                            false);
    catalogue.RecordSettled({again.vouchers, 48}, true);

    const CashierPeriod period = Period();
    EXPECT_TRUE(period.unconfirmed.isEmpty());
    EXPECT_EQ(period.vouchers, 8);
    EXPECT_EQ(period.amount, 49470000 + 2 * 12345000);
    ASSERT_EQ(period.unprinted.size(), 1);
    EXPECT_EQ(period.unprinted[0].first, 47);
    qint64 sum = 0;
    for (const QByteArray& line : Lines().mid(1)) {
        const QByteArray value = Field(line, 10);
        sum += qRound64(QString::fromUtf8(value).replace(u',', u'.').toDouble() * 100) * 100;
    }
    EXPECT_EQ(sum, period.amount);
    QVector<JournalKind> kinds;
    for (const JournalEvent& e : Journal::Read(Path())) {
        EXPECT_EQ(e.standing, JournalEvent::Standing::Good) << e.Where().toStdString();
        kinds << e.kind;
    }
    EXPECT_EQ(kinds.mid(6), (QVector<JournalKind>{JournalKind::Reserva, JournalKind::Falha,
                                                  JournalKind::Confirmado, JournalKind::Reserva,
                                                  JournalKind::Falha, JournalKind::Reemitido}));
}

// A settling line names one voucher: one that names more was not written by a station, and
// counts nothing however many it names.
TEST_F(CheckedJournal, ASettlingLineNamesOneVoucher)
{
    JournalEvent many;
    many.when = Now;
    many.station = QStringLiteral("CAIXA01");
    many.kind = JournalKind::Confirmado;
    many.product.hasId = true;
    many.product.id = Pastel;
    many.product.produto = QStringLiteral("Pastel");
    many.product.precoCurrency = 12345000;
    many.first = 43;
    many.last = 2000000;
    many.count = int(many.last - many.first + 1);
    JournalEvent one = many;
    one.kind = JournalKind::Reemitido;
    one.last = 43;
    one.count = 1;
    Journal::Append(Path(), {many, one});
    const QVector<JournalEvent> read = Journal::Read(Path());
    ASSERT_EQ(read.size(), 8);
    EXPECT_EQ(read[6].standing, JournalEvent::Standing::Altered);
    EXPECT_EQ(read[7].standing, JournalEvent::Standing::Good);
    EXPECT_EQ(Period().amount, 49470000 + 12345000);
}

} // namespace

namespace {

using Step = FaultyJournalDisk::Step;

// Fails step with error on the month's journal only.
std::function<int(Step, const QString&)> FailOn(Step step, int error, const QString& path)
{
    return [=](Step at, const QString& file) { return at == step && file == path ? error : 0; };
}

TEST_F(CheckedJournal, AnOutcomeThatCannotBeWrittenIsKeptAndWrittenByTheNextChange)
{
    for (const auto& [step, error] : {std::pair{Step::Open, EIO}, std::pair{Step::Write, ENOSPC}}) {
        SCOPED_TRACE(int(step));
        const qint64 before = Period().amount;
        const auto numbers = catalogue.Reserve({0, true, Pastel}, 3);
        disk.SetFault(FailOn(step, error, Path()));
        try {
            catalogue.RecordOutcome(numbers.vouchers, 3, QString(), false);
            ADD_FAILURE() << "the lost record went unsaid";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("foram impressas")))
                << e.message().toStdString();
        }
        disk.Clear();
        for (const JournalEvent& e : Journal::Read(Path()))
            EXPECT_EQ(e.standing, JournalEvent::Standing::Good) << "no piece of a line";
        Sell(PaoDeQueijo, 1); // the next change writes what was kept, first
        const CashierPeriod period = Period();
        EXPECT_EQ(period.amount, before + 3 * 12345000 + 45000);
        EXPECT_TRUE(period.unprinted.isEmpty());
    }
}

TEST_F(CheckedJournal, AReservationRefusedAfterItsLineWasWrittenIsVoided)
{
    for (const Step step : {Step::Sync, Step::Close}) {
        SCOPED_TRACE(int(step));
        const qint64 before = Period().amount;
        disk.SetFault(FailOn(step, EIO, Path()));
        EXPECT_THROW(catalogue.Reserve({0, true, Pastel}, 3), AppError);
        disk.Clear();
        const auto numbers = catalogue.Reserve({0, true, Pastel}, 3);
        EXPECT_EQ(numbers.vouchers.first, step == Step::Sync ? 46 : 49)
            << "the refused numbers print now";
        const int closed = disk.Count(Step::Close, Path());
        catalogue.RecordOutcome(numbers.vouchers, 3, QString(), false);
        // Flushed before the next step fails: that failure is this one's only.
        ASSERT_TRUE(WaitFor([&] { return disk.Count(Step::Close, Path()) > closed; }));
        const CashierPeriod period = Period();
        EXPECT_EQ(period.amount, before + 3 * 12345000);
        EXPECT_TRUE(period.unprinted.isEmpty()) << "no refused reservation is listed";
        EXPECT_TRUE(period.altered.isEmpty());
    }
}

TEST_F(CheckedJournal, AnOutcomeReachesTheDiskWithinASecondWithoutWaitingForTheNextIssue)
{
    const auto numbers = catalogue.Reserve({0, true, Pastel}, 1);
    const int synced = disk.Count(Step::Sync);
    catalogue.RecordOutcome(numbers.vouchers, 1, QString(), false);
    EXPECT_TRUE(WaitFor([&] { return disk.Count(Step::Sync) > synced; }));
}

// The flush of an outcome fails on the flushing thread (a network share's lost session shows
// only there): the next change finds the lines, flushes them and tells the operator; at the
// end of the run the same. Nothing is lost either way.
TEST_F(CheckedJournal, AFailedBackgroundFlushIsToldAndItsLinesAreKept)
{
    QStringList told;
    QObject::connect(&catalogue, &ProductCatalogue::warning,
                     [&](const QString& message) { told << message; });
    for (const bool atClose : {false, true}) {
        SCOPED_TRACE(atClose);
        told.clear();
        const qint64 before = Period().amount;
        const auto numbers = catalogue.Reserve({0, true, Pastel}, 2);
        const int synced = disk.Count(Step::Sync);
        disk.SetFault(FailOn(Step::Sync, EIO, Path()));
        catalogue.RecordOutcome(numbers.vouchers, 2, QString(), false);
        ASSERT_TRUE(WaitFor([&] { return disk.Count(Step::Sync) > synced; }));
        disk.Clear();
        if (atClose)
            catalogue.Close();
        else
            Sell(PaoDeQueijo, 1);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QStringLiteral("falhou"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("gravadas no disco agora")))
            << told[0].toStdString();
        EXPECT_EQ(Period().amount, before + 2 * 12345000 + (atClose ? 0 : 45000));
        if (atClose)
            catalogue.Open(dir.file("Produtos.xml"));
    }
}

} // namespace

namespace {

// What a line is, for comparing two reads of it.
QStringList Described(const QVector<JournalEvent>& events)
{
    QStringList described;
    for (const JournalEvent& e : events)
        described << QStringLiteral("%1 %2 %3-%4 %5 %6")
                         .arg(e.line)
                         .arg(JournalKinds::Spelling(e.kind))
                         .arg(e.first)
                         .arg(e.last)
                         .arg(int(e.standing))
                         .arg(e.why);
    return described;
}

// The open period is read from the month's last closes on, the lines before them left
// unread: what it gets is the end of a whole read, lines altered, undone and checked alike,
// also when a changed line sits right at the start of what it reads.
TEST_F(CheckedJournal, ReadingFromTheLastClosesGivesWhatAWholeReadGivesFromThere)
{
    const JournalKind close = JournalKind::Fechamento;
    const QByteArray spelled = JournalKinds::Spelling(close).toUtf8();
    for (int day = 0; day < 4; ++day) {
        Sell(Pastel, 2);
        Sell(PaoDeQueijo, 1);
        catalogue.CloseDay();
    }
    Sell(Pastel, 1);
    const auto reserved =
        catalogue.Reserve({catalogue.DataSet().FindId(PaoDeQueijo), true, PaoDeQueijo}, 2);
    catalogue.GiveBack(reserved, 1);
    catalogue.RecordOutcome(reserved.vouchers, 1, QStringLiteral("Erro ao imprimir"), false);

    QList<QByteArray> lines = Lines();
    // A price changed on the first line after the third close, where the second-last run of
    // closes begins to be read.
    qsizetype runs = 0;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (Field(lines[i], 3) == spelled && Field(lines[i - 1], 3) != spelled && ++runs == 3)
            for (qsizetype j = i; j < lines.size(); ++j)
                if (Field(lines[j], 3) != spelled) {
                    lines[j] = WithField(lines[j], Price, "1,00");
                    break;
                }
    WriteLines(lines);

    const QVector<JournalEvent> whole = Journal::Read(Path());
    for (int wanted : {1, 2, 3, 4, 5}) {
        QVector<JournalEvent> expected = whole;
        // From the first line of the wanted-th last run of closes.
        qsizetype start = expected.size();
        for (int found = 0; start > 0 && found < wanted;) {
            --start;
            if (expected[start].kind == close && (start == 0 || expected[start - 1].kind != close))
                ++found;
        }
        if (wanted > 4)
            start = 0;
        expected.remove(0, start);
        JournalTail tail{Path()};
        const QVector<JournalEvent> read =
            JournalReader(disk)
                .ReadLastRuns(
                    tail, [close](JournalKind kind) { return kind == close; }, wanted)
                .events;
        EXPECT_EQ(Described(read), Described(expected)) << wanted << " runs";
    }
    EXPECT_EQ(Period().altered.size(), 0) << "the changed line is in a closed period";
    const QVector<CashierPeriod> periods = CashierPeriods::NewestFirst(dir.path(), Now);
    ASSERT_GE(periods.size(), 2);
    EXPECT_EQ(Period().amount, periods[0].amount);
    EXPECT_EQ(Period().vouchers, periods[0].vouchers);
}

// A month of megabytes read from its last closes on is read from its end back, as far as
// they go: the events, line numbers and standing a whole read gives from there, a line
// altered among the lines that lend the chain judged alike, and the next read goes on from
// its end. Closes far from the end are found by reading further back.
TEST(LongJournal, ReadFromTheLastClosesGivesWhatAWholeReadGivesFromThere)
{
    QTemporaryDir dir;
    const QDate day(2026, 12, 1);
    const QString path = Journal::FileFor(dir.path(), day);
    const JournalKind close = JournalKind::Fechamento;
    for (const int linesAfterCloses : {600, 45000}) {
        SCOPED_TRACE(linesAfterCloses);
        JournalChain chain;
        QList<QByteArray> lines{"\xEF\xBB\xBF" + Journal::Header()};
        qint64 counter = 0;
        const auto sales = [&](int count) {
            for (int i = 0; i < count; i += 2) {
                JournalEvent e;
                e.when = QDateTime(day, QTime(8, 0).addSecs(lines.size() % 40000));
                e.station = QStringLiteral("CAIXA01");
                e.product = {true, 100000100, QStringLiteral("Pastel de queijo"), 65000};
                e.first = e.last = ++counter;
                e.count = 1;
                e.kind = JournalKind::Reserva;
                lines << Journal::Line(e, chain);
                e.kind = JournalKind::Impresso;
                e.detail = QStringLiteral("1 de 1");
                lines << Journal::Line(e, chain);
            }
        };
        const auto closeDay = [&] {
            JournalEvent e;
            e.when = QDateTime(day, QTime(22, 0));
            e.station = QStringLiteral("CAIXA01");
            e.kind = close;
            e.product = {true, 100000100, QStringLiteral("Pastel de queijo"), 65000};
            e.last = counter;
            lines << Journal::Line(e, chain);
            counter = 0;
        };
        sales(40000);
        for (int i = 0; i < 3; ++i) {
            closeDay();
            sales(i == 0 ? linesAfterCloses : 400);
        }
        // A price changed among the lines read only to judge the first ones wanted.
        const qsizetype changed = lines.size() - 400 - 1 - 100;
        lines[changed].replace("6,50", "1,00");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(lines.join()), lines.join().size());
        file.close();

        const QVector<JournalEvent> whole = Journal::Read(path);
        for (int wanted : {1, 2, 3}) {
            QVector<JournalEvent> expected = whole;
            qsizetype start = expected.size();
            for (int found = 0; start > 0 && found < wanted;)
                if (expected[--start].kind == close)
                    ++found;
            expected.remove(0, start);
            JournalTail tail{path};
            const QVector<JournalEvent> read =
                JournalReader(RealJournalDisk::Instance())
                    .ReadLastRuns(
                        tail, [close](JournalKind kind) { return kind == close; }, wanted)
                    .events;
            EXPECT_EQ(Described(read), Described(expected)) << wanted << " runs";
            EXPECT_EQ(tail.lines, lines.size());
            EXPECT_EQ(tail.offset, QFileInfo(path).size());
        }
    }
}

} // namespace

namespace {

// The bytes of the lines and their checks are what every journal on disk already holds: a
// writer that changed them, even to the same values, would make each old line read as
// altered.
TEST(JournalLines, AreWrittenAsEveryJournalOnDiskHoldsThem)
{
    JournalEvent sale;
    sale.when = QDateTime(QDate(2026, 12, 16), QTime(18, 40, 5));
    sale.station = QStringLiteral("CAIXA01");
    sale.kind = JournalKind::Impresso;
    sale.product = {true, 101010100, QStringLiteral("Pastel; \"grande\""), 12345000};
    sale.first = 42;
    sale.last = 44;
    sale.count = 3;
    sale.detail = QStringLiteral("3 de 3");
    sale.empresa = QStringLiteral("=Cantina\nda Praça");
    JournalEvent reset;
    reset.when = sale.when;
    reset.station = QStringLiteral("CAIXA02");
    reset.kind = JournalKind::Alterado;
    reset.previousId = 7;
    reset.detail = QStringLiteral("-1");
    // A sale of 17,00: 7,00 in PIX, 20,00 handed over in cash and 10,00 of it back.
    JournalEvent counter;
    counter.when = sale.when;
    counter.station = QStringLiteral("CAIXA01");
    counter.kind = JournalKind::Venda;
    counter.sale = 12;
    counter.count = 3;
    counter.paid = {100000, 70000, 0, 0, 200000, 100000};
    counter.detail = QStringLiteral("2 x Pastel, 1 x Caldo");
    // 50,00 taken to the safe, with a note a spreadsheet would run.
    JournalEvent safe;
    safe.when = sale.when;
    safe.station = QStringLiteral("CAIXA01");
    safe.kind = JournalKind::Sangria;
    safe.drawer.withdrawn = 500000;
    safe.detail = QStringLiteral("=cofre");

    JournalChain chain;
    QByteArray lines = Journal::Header();
    lines += Journal::Line(sale, chain);
    lines += Journal::Line(reset, chain);
    lines += Journal::Line(counter, chain);
    lines += Journal::Line(safe, chain);
    EXPECT_EQ(
        QString::fromUtf8(lines).toStdString(),
        QStringLiteral("Data;Hora;Estação;Evento;Id;Produto;Preço;Primeiro;Último;Quantidade;Valor;"
                       "Detalhe;Empresa;IdAnterior;Sequência;Venda;Dinheiro;PIX;Cartão de Débito;"
                       "Cartão de Crédito;Dinheiro Recebido;Troco;Suprimento;Sangria;"
                       "Dinheiro Contado;Verificação\r\n"
                       "16/12/2026;18:40:05;CAIXA01;Impresso;101010100;\"Pastel; \"\"grande\"\"\";"
                       "1234,50;42;44;3;3703,50;3 de 3;'=Cantina da Praça;;1;;;;;;;;;;;"
                       "HEBDXHLDNDYF\r\n"
                       "16/12/2026;18:40:05;CAIXA02;Alterado;;;;;;0;0,00;'-1;;7;2;;;;;;;;;;;"
                       "ESHDEBFHINWC\r\n"
                       "16/12/2026;18:40:05;CAIXA01;Venda;;;;;;3;0,00;2 x Pastel, 1 x Caldo;;;3;12;"
                       "10,00;7,00;;;20,00;10,00;;;;NVIUOOACRBWZ\r\n"
                       "16/12/2026;18:40:05;CAIXA01;Sangria;;;;;;0;0,00;'=cofre;;;4;;;;;;;;;50,00;;"
                       "GHAGKJDYVZTF\r\n")
            .toStdString());

    // Read back, each line holds its check and gives the event it was made of.
    TempAppDir dir;
    dir.write("Movimento-2026-12.csv", "\xEF\xBB\xBF" + lines);
    const QVector<JournalEvent> read = Journal::Read(dir.file("Movimento-2026-12.csv"));
    ASSERT_EQ(read.size(), 4);
    for (const JournalEvent& e : read)
        EXPECT_EQ(e.standing, JournalEvent::Standing::Good) << e.why.toStdString();
    EXPECT_EQ(read[0].product, sale.product);
    EXPECT_EQ(read[0].empresa, QStringLiteral("=Cantina da Praça"));
    EXPECT_EQ(read[0].count, 3);
    EXPECT_FALSE(read[1].product.hasId);
    EXPECT_EQ(read[1].previousId, 7);
    EXPECT_EQ(read[1].detail, QStringLiteral("-1"));
    EXPECT_EQ(read[1].sequence, 2);
    EXPECT_EQ(read[2].kind, JournalKind::Venda);
    EXPECT_EQ(read[2].sale, 12);
    EXPECT_EQ(read[2].paid, counter.paid);
    EXPECT_EQ(read[3].kind, JournalKind::Sangria);
    EXPECT_EQ(read[3].drawer, safe.drawer);
    EXPECT_EQ(read[3].detail, QStringLiteral("=cofre"));
}

// A month written before the drawer's columns, with a sale, reads and checks as it did, and
// a withdrawal appended after it in the new layout carries its chain on; a drawer's amount
// that is not its own kind's, or none, is named as altered.
TEST(JournalLines, AMonthWrittenBeforeTheDrawersColumnsStillReadsAndChecks)
{
    const QByteArray before =
        QStringLiteral(
            "Data;Hora;Estação;Evento;Id;Produto;Preço;Primeiro;Último;Quantidade;Valor;"
            "Detalhe;Empresa;IdAnterior;Sequência;Venda;Dinheiro;PIX;Cartão de Débito;"
            "Cartão de Crédito;Dinheiro Recebido;Troco;Verificação\r\n"
            "16/12/2026;18:40:05;CAIXA01;Impresso;101010100;\"Pastel; \"\"grande\"\"\";"
            "1234,50;42;44;3;3703,50;3 de 3;'=Cantina da Praça;;1;;;;;;;;REVIBXTAYIWM\r\n"
            "16/12/2026;18:40:05;CAIXA02;Alterado;;;;;;0;0,00;'-1;;7;2;;;;;;;;"
            "JPNBPDOOSHYO\r\n"
            "16/12/2026;18:40:05;CAIXA01;Venda;;;;;;3;0,00;2 x Pastel, 1 x Caldo;;;3;12;"
            "10,00;7,00;;;20,00;10,00;NEUJARBDNVAG\r\n")
            .toUtf8();
    TempAppDir dir;
    dir.write("Movimento-2026-12.csv", "\xEF\xBB\xBF" + before);
    const QString path = dir.file("Movimento-2026-12.csv");
    JournalEvent safe;
    safe.when = QDateTime(QDate(2026, 12, 16), QTime(18, 41));
    safe.station = QStringLiteral("CAIXA01");
    safe.kind = JournalKind::Sangria;
    safe.drawer.withdrawn = 500000;
    EXPECT_EQ(Journal::Append(path, {safe}), 4);
    QVector<JournalEvent> read = Journal::Read(path);
    ASSERT_EQ(read.size(), 4);
    for (const JournalEvent& e : read)
        EXPECT_EQ(e.standing, JournalEvent::Standing::Good)
            << e.Where().toStdString() << " " << e.why.toStdString();
    EXPECT_EQ(read[2].paid.handed, 200000);
    EXPECT_EQ(read[3].drawer.withdrawn, 500000);

    const struct
    {
        const char* what;
        JournalKind kind;
        JournalEvent::DrawerCash cash;
        bool good;
    } lines[] = {
        {"a float", JournalKind::Suprimento, {1000000, 0, 0}, true},
        {"a count of an empty drawer", JournalKind::Contagem, {0, 0, 0}, true},
        {"an opening", JournalKind::Gaveta, {0, 0, 0}, true},
        {"a float of nothing", JournalKind::Suprimento, {0, 0, 0}, false},
        {"a withdrawal in the float's column", JournalKind::Sangria, {500000, 0, 0}, false},
        {"a count with a float", JournalKind::Contagem, {100, 0, 660000}, false},
        {"an issue with a withdrawal", JournalKind::Impresso, {0, 500000, 0}, false},
        {"a withdrawal below zero", JournalKind::Sangria, {0, -500000, 0}, false},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.what);
        TempAppDir month;
        month.write("Movimento-2026-12.csv", "\xEF\xBB\xBF" + before);
        const QString file = month.file("Movimento-2026-12.csv");
        JournalEvent e = safe;
        e.kind = line.kind;
        e.drawer = line.cash;
        if (line.kind == JournalKind::Impresso) {
            e.product = {true, 7, QStringLiteral("Pastel"), 50000};
            e.first = e.last = 1;
            e.count = 1;
        }
        Journal::Append(file, {e});
        read = Journal::Read(file);
        ASSERT_EQ(read.size(), 4);
        EXPECT_EQ(read[3].standing == JournalEvent::Standing::Good, line.good)
            << read[3].why.toStdString();
    }
}

// A month written before the sales' columns reads and checks as it did, and the lines appended
// after it in the new layout carry its chain on.
TEST(JournalLines, AMonthWrittenBeforeTheSalesColumnsStillReadsAndChecks)
{
    const QByteArray before =
        QStringLiteral("Data;Hora;Estação;Evento;Id;Produto;Preço;Primeiro;Último;Quantidade;Valor;"
                       "Detalhe;Empresa;IdAnterior;Sequência;Verificação\r\n"
                       "16/12/2026;18:40:05;CAIXA01;Impresso;101010100;\"Pastel; \"\"grande\"\"\";"
                       "1234,50;42;44;3;3703,50;3 de 3;'=Cantina da Praça;;1;UUOFOEJKVAFC\r\n"
                       "16/12/2026;18:40:05;CAIXA02;Alterado;;;;;;0;0,00;'-1;;7;2;BBWUSACUGMEU\r\n")
            .toUtf8();
    TempAppDir dir;
    dir.write("Movimento-2026-12.csv", "\xEF\xBB\xBF" + before);
    const QString path = dir.file("Movimento-2026-12.csv");
    JournalEvent next;
    next.when = QDateTime(QDate(2026, 12, 16), QTime(18, 41));
    next.station = QStringLiteral("CAIXA01");
    next.kind = JournalKind::Venda;
    next.sale = 1;
    next.count = 1;
    next.paid.pix = 45000;
    EXPECT_EQ(Journal::Append(path, {next}), 3);

    const QVector<JournalEvent> read = Journal::Read(path);
    ASSERT_EQ(read.size(), 3);
    for (const JournalEvent& e : read)
        EXPECT_EQ(e.standing, JournalEvent::Standing::Good)
            << e.Where().toStdString() << " " << e.why.toStdString();
    EXPECT_EQ(read[0].product.precoCurrency, 12345000);
    EXPECT_EQ(read[0].sale, 0);
    EXPECT_EQ(read[2].paid.pix, 45000);

    // A hand edit of the old lines is still seen.
    QByteArray edited = before;
    edited.replace("3;3703,50", "4;3703,50");
    dir.write("Movimento-2026-12.csv", "\xEF\xBB\xBF" + edited);
    EXPECT_EQ(Journal::Read(path)[0].standing, JournalEvent::Standing::Altered);
}

} // namespace
