#include "CashierDays.h"
#include "TempAppDir.h"
#include "dataset/CashierPeriod.h"
#include "journal/Journal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString Money(qint64 amount)
{
    return Journal::MoneyText(amount);
}

// Every event of the journal as the reader takes it, one line each.
QStringList Events(const QString& journal)
{
    QStringList lines;
    for (const JournalEvent& e : Journal::Read(journal))
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6-%7 x%8 %9 | %10 | %11")
                     .arg(e.when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), e.station,
                          JournalKinds::Spelling(e.kind))
                     .arg(e.product.id)
                     .arg(Money(e.product.precoCurrency))
                     .arg(e.first)
                     .arg(e.last)
                     .arg(e.count)
                     .arg(e.detail, e.empresa,
                          e.standing == JournalEvent::Standing::Good ? QStringLiteral("ok")
                                                                     : e.Where() + u' ' + e.why);
    return lines;
}

// Each period's totals, the newest first, as the day's report and the close take them.
QStringList Periods(const QString& folder)
{
    QStringList lines;
    for (const CashierPeriod& p : CashierPeriods::NewestFirst(folder, AfterCashierDays())) {
        QString line = QStringLiteral("%1 Nº %2 TOTAL GERAL %3: %4 fichas R$ %5, %6 2ª vias, "
                                      "%7 sem papel, %8 reduções")
                           .arg(p.closed ? QStringLiteral("fechado") : QStringLiteral("aberto"))
                           .arg(p.closeNumber)
                           .arg(Money(p.grandTotal))
                           .arg(p.vouchers)
                           .arg(Money(p.amount))
                           .arg(p.reprints)
                           .arg(p.unprinted.size())
                           .arg(p.reductions.size());
        for (const QString& station : p.Stations())
            line += QStringLiteral("; %1 %2 R$ %3")
                        .arg(station)
                        .arg(p.StationVouchers(station))
                        .arg(Money(p.StationAmount(station)));
        for (const JournalEvent& e : p.altered)
            line += QStringLiteral("; ALTERADO %1: %2").arg(e.Where(), e.why);
        lines << line;
    }
    return lines;
}

// What a reader makes of journal bytes, put in a folder of its own as January's journal.
struct Reading
{
    explicit Reading(const QByteArray& bytes)
    {
        const QString journal = CashierDaysJournal(dir.path());
        QFile file(journal);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        for (const QString& line : Events(journal))
            events.push_back(line.toStdString());
        for (const QString& line : Periods(dir.path()))
            periods.push_back(line.toStdString());
    }
    TempAppDir dir;
    std::vector<std::string> events;
    std::vector<std::string> periods;
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QString Fixture(const QString& name)
{
    return QStringLiteral(JOURNAL_TEST_DATA "/") + name;
}

// The same events and totals, and nothing named.
void ExpectSameAs(const Reading& original, const Reading& saved)
{
    EXPECT_EQ(saved.events, original.events);
    EXPECT_EQ(saved.periods, original.periods);
}

TEST(SpreadsheetJournal, TheProgramsOwnJournalOfTheTwoDaysReadsWhole)
{
    const Reading original(ReadAll(Fixture(QStringLiteral("original.csv"))));
    EXPECT_EQ(original.periods,
              (std::vector<std::string>{
                  "aberto Nº 0 TOTAL GERAL 0,00: 10 fichas R$ 6195,00, 0 2ª vias, "
                  "0 sem papel, 0 reduções; CAIXA01 6 R$ 1257,00; CAIXA02 4 R$ 4938,00",
                  "fechado Nº 1 TOTAL GERAL 4956,00: 8 fichas R$ 4956,00, 1 2ª vias, "
                  "1 sem papel, 1 reduções; CAIXA01 5 R$ 3712,50; CAIXA02 3 R$ 1243,50"}));
    EXPECT_EQ(original.events.size(), 22);
    for (const std::string& e : original.events)
        EXPECT_TRUE(e.ends_with("| ok")) << e;
}

class SavedBySpreadsheet : public ::testing::TestWithParam<const char*>
{};

TEST_P(SavedBySpreadsheet, GivesTheSameEventsAndTotalsAndNamesNothing)
{
    const Reading original(ReadAll(Fixture(QStringLiteral("original.csv"))));
    const QByteArray saved = ReadAll(Fixture(QString::fromLatin1(GetParam()) + ".csv"));
    ASSERT_NE(saved, ReadAll(Fixture(QStringLiteral("original.csv"))));
    ExpectSameAs(original, Reading(saved));
}

// Made by make-fixtures.sh beside them; its README says how.
INSTANTIATE_TEST_SUITE_P(Calc, SavedBySpreadsheet,
                         ::testing::Values("ptbr-recognised", "ptbr-plain", "enus-recognised",
                                           "enus-plain", "enus-portuguese", "ptbr-xlsx",
                                           "enus-xlsx-stored"));

// One line's fields at its semicolons, a quoted field kept whole with its quotes.
QList<QByteArray> Fields(const QByteArray& line)
{
    QList<QByteArray> fields{QByteArray()};
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted)
            fields << QByteArray();
        else
            fields.last() += c;
    }
    return fields;
}

constexpr int DateColumn = 0, TimeColumn = 1, PriceColumn = 6, ValueColumn = 10;

struct Respelling
{
    const char* name;
    // Gives the field of column on the file's line its new spelling.
    std::function<QByteArray(int line, int column, const QByteArray& field)> spell;
    QStringList named = {}; // the lines then named as altered, where that is the point
};

QDate DateOf(const QByteArray& field)
{
    return QDate::fromString(QString::fromLatin1(field), QStringLiteral("dd/MM/yyyy"));
}

QTime TimeOf(const QByteArray& field)
{
    return QTime::fromString(QString::fromLatin1(field), QStringLiteral("HH:mm:ss"));
}

// An amount as "1,234.50" (point) or "1.234,50" (comma).
QByteArray Grouped(const QByteArray& field, char decimal)
{
    const std::optional<qint64> amount = Journal::ParseMoneyText(QString::fromLatin1(field));
    const qint64 cents = *amount / 100;
    QByteArray whole = QByteArray::number(cents / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, decimal == '.' ? ',' : '.');
    return whole + decimal + QByteArray::number(cents % 100).rightJustified(2, '0');
}

QByteArray TwelveHours(const QTime& time, bool seconds)
{
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QByteArray::number(hour) +
           time.toString(seconds ? QStringLiteral(":mm:ss") : QStringLiteral(":mm")).toLatin1() +
           (time.hour() < 12 ? " AM" : " PM");
}

const Respelling Respellings[] = {
    {"month first with a two-digit year",
     [](int, int c, const QByteArray& f) {
         return c == DateColumn ? DateOf(f).toString(QStringLiteral("MM/dd/yy")).toLatin1() : f;
     }},
    {"month first without zeros",
     [](int, int c, const QByteArray& f) {
         return c == DateColumn ? DateOf(f).toString(QStringLiteral("M/d/yyyy")).toLatin1() : f;
     }},
    {"day first without zeros",
     [](int, int c, const QByteArray& f) {
         return c == DateColumn ? DateOf(f).toString(QStringLiteral("d/M/yy")).toLatin1() : f;
     }},
    {"year first",
     [](int, int c, const QByteArray& f) {
         return c == DateColumn ? DateOf(f).toString(QStringLiteral("yyyy-MM-dd")).toLatin1() : f;
     }},
    {"a date with its time",
     [](int, int c, const QByteArray& f) { return c == DateColumn ? f + " 08:02" : f; }},
    {"a spreadsheet's day number",
     [](int, int c, const QByteArray& f) {
         return c == DateColumn ? QByteArray::number(QDate(1899, 12, 30).daysTo(DateOf(f))) : f;
     }},
    {"hours without seconds",
     [](int, int c, const QByteArray& f) {
         return c == TimeColumn ? TimeOf(f).toString(QStringLiteral("H:mm")).toLatin1() : f;
     }},
    {"a twelve-hour clock",
     [](int, int c, const QByteArray& f) {
         return c == TimeColumn ? TwelveHours(TimeOf(f), true) : f;
     }},
    {"a twelve-hour clock without seconds, month first",
     [](int, int c, const QByteArray& f) {
         if (c == DateColumn)
             return DateOf(f).toString(QStringLiteral("M/d/yy")).toLatin1();
         return c == TimeColumn ? TwelveHours(TimeOf(f), false) : f;
     }},
    {"times as a fraction of the day",
     [](int, int c, const QByteArray& f) {
         return c == TimeColumn
                    ? QByteArray::number(TimeOf(f).msecsSinceStartOfDay() / 86400000.0, 'f', 15)
                          .replace('.', ',')
                    : f;
     }},
    {"amounts with thousands and a decimal point",
     [](int, int c, const QByteArray& f) {
         return (c == PriceColumn || c == ValueColumn) && !f.isEmpty() ? Grouped(f, '.') : f;
     }},
    {"amounts with thousands and a decimal comma",
     [](int, int c, const QByteArray& f) {
         return (c == PriceColumn || c == ValueColumn) && !f.isEmpty() ? Grouped(f, ',') : f;
     }},
    {"amounts with a point and no zeros",
     [](int, int c, const QByteArray& f) {
         if ((c != PriceColumn && c != ValueColumn) || f.isEmpty())
             return f;
         QByteArray shown = f;
         shown.replace(',', '.');
         while (shown.endsWith('0'))
             shown.chop(1);
         if (shown.endsWith('.'))
             shown.chop(1);
         return shown;
     }},
    // The check tells a changed date from one spelt differently: 2 January moved to the 3rd
    // reads either way, and holds neither.
    {"a date moved by hand",
     [](int line, int c, const QByteArray& f) {
         return line == 2 && c == DateColumn ? QByteArray("01/03/27") : f;
     },
     {"linha 2 de Movimento-2027-01.csv"}},
};

TEST(SpreadsheetJournal, EverySpellingReadsAsWrittenAndTheCheckChoosesTheDate)
{
    TempAppDir dir;
    dir.copyData(QStringLiteral("e2e/Produtos.xml"), QStringLiteral("Produtos.xml"));
    WriteCashierDays(dir.path());
    const QByteArray written = ReadAll(CashierDaysJournal(dir.path()));
    const Reading original(written);
    for (const Respelling& r : Respellings) {
        SCOPED_TRACE(r.name);
        QList<QByteArray> lines = written.split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            if (lines[i].isEmpty())
                continue;
            QList<QByteArray> fields = Fields(lines[i].chopped(1)); // without its "\r"
            for (int c = 0; c < fields.size(); ++c)
                fields[c] = r.spell(i + 1, c, fields[c]);
            lines[i] = fields.join(';') + '\r';
        }
        const Reading respelt(lines.join('\n'));
        if (r.named.isEmpty()) {
            ExpectSameAs(original, respelt);
            continue;
        }
        QStringList named;
        for (const std::string& period : respelt.periods)
            for (const QString& part : QString::fromStdString(period).split(QStringLiteral("; ")))
                if (part.startsWith(QStringLiteral("ALTERADO ")))
                    named << part.mid(9).section(u':', 0, 0);
        EXPECT_EQ(named, r.named);
    }
}

// Where LibreOffice is installed: a journal written now, opened and saved by Calc in every
// way the fixtures were made, reads as it was written.
TEST(SpreadsheetJournal, CalcItselfSavesAFreshJournalThatReadsAsWritten)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir out;
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(QStringLiteral("sh"), {Fixture(QStringLiteral("make-fixtures.sh")),
                                      QStringLiteral(JOURNAL_CASHIER_DAYS), out.path()});
    ASSERT_TRUE(make.waitForFinished(240000)) << "Calc did not finish";
    ASSERT_EQ(make.exitCode(), 0) << make.readAll().toStdString();
    const Reading original(ReadAll(out.filePath(QStringLiteral("original.csv"))));
    EXPECT_EQ(original.periods, Reading(ReadAll(Fixture(QStringLiteral("original.csv")))).periods);
    const QStringList saved =
        QDir(out.path()).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    EXPECT_EQ(saved.size(), 8) << saved.join(u' ').toStdString();
    for (const QString& name : saved) {
        SCOPED_TRACE(name.toStdString());
        ExpectSameAs(original, Reading(ReadAll(out.filePath(name))));
    }
}

} // namespace
