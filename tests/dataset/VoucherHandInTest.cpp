#include "dataset/VoucherHandIn.h"

#include "TempAppDir.h"
#include "WaitFor.h"
#include "common/AppError.h"
#include "common/Clock.h"
#include "dataset/CashierPeriod.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/VoucherCode.h"
#include "dataset/VoucherKey.h"
#include "journal/Journal.h"
#include "journal/JournalEnd.h"
#include "journal/RealJournalDisk.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using Verdict = HandInAnswer::Verdict;

const QDateTime Noon(QDate(2026, 12, 16), QTime(12, 0));
const ProductCatalogue::RowRef Pastel{0, true, 101010100};

TEST(VoucherCode, RoundTripsForEveryProductAndNumberRange)
{
    const QByteArray key(32, '\x5A');
    // The third row takes issue and position to the largest values that Make accepts here; one
    // more of either throws, as checked after the loop. Parse gives back issue and position,
    // whereas product and number are supplied to Holds together with the key.
    const struct
    {
        qint64 issue;
        int position;
        qint32 id;
        qint64 number;
    } cases[] = {
        {1, 1, 1, 1},
        {42, 3, 101010100, 44},
        {999999999, 999, 235959999, 99999},
        {123456789, 500, INT32_MAX, 2147483647},
        {7, 1, -5, 100000}, // an Id a hand edit made negative
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.issue);
        const VoucherCode code = VoucherCode::Make(key, c.issue, c.position, c.id, c.number);
        const QString digits = code.Digits();
        ASSERT_EQ(digits.size(), VoucherCode::Length);
        EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](QChar d) { return d.isDigit(); }));
        // The same code must be understood as bare digits, grouped, and grouped with spaces around
        // it.
        for (const QString& typed : {digits, code.Grouped(), u' ' + code.Grouped() + u' '}) {
            const std::optional<VoucherCode> back = VoucherCode::Parse(typed);
            ASSERT_TRUE(back) << typed.toStdString();
            EXPECT_EQ(back->issue, c.issue);
            EXPECT_EQ(back->position, c.position);
            EXPECT_TRUE(back->Holds(key, c.id, c.number));
        }
        EXPECT_FALSE(code.Holds(QByteArray(32, '\x5B'), c.id, c.number));
        // Flipping the lowest bit always gives another Id and stays in range, where adding 1 to
        // INT32_MAX would overflow.
        EXPECT_FALSE(code.Holds(key, c.id ^ 1, c.number)); // another product
        EXPECT_FALSE(code.Holds(key, c.id, c.number + 1));
    }
    EXPECT_THROW(VoucherCode::Make(key, 1000000000, 1, 1, 1), AppError);
    EXPECT_THROW(VoucherCode::Make(key, 1, 1000, 1, 1), AppError);
    // Text that is no code gives an empty optional, not the AppError that Make throws for numbers
    // out of range.
    for (const char* typed : {"", "1234", "0000000420030000000A", "000000000001 12345678",
                              "000000042000 12345678", "1234567890123456789012"})
        EXPECT_FALSE(VoucherCode::Parse(QString::fromLatin1(typed))) << typed;
}

// A shared folder with the test catalogue, one station issuing and one counter.
class HandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        SetFixedClock(Noon);
        catalogue.Open(dir.file("Produtos.xml"));
    }
    // Issues count vouchers of the pastel, printed of them on paper, the rest as rest says.
    ProductCatalogue::Reservation Issue(int count, int printed, bool cancelled = false)
    {
        ProductCatalogue::Reservation numbers = catalogue.Reserve(Pastel, count);
        catalogue.RecordOutcome(numbers.vouchers, printed,
                                cancelled ? QString() : QStringLiteral("erro"), cancelled);
        return numbers;
    }
    QString CodeOf(const ProductCatalogue::Reservation& numbers, int position)
    {
        return VoucherCode::Make(catalogue.CodeKey(), numbers.vouchers.issue, position,
                                 numbers.product.id, numbers.vouchers.first + position - 1)
            .Digits();
    }
    HandInAnswer HandIn(const QString& code, const QString& station = QStringLiteral("BALCAO"))
    {
        return counter.HandIn(code, Noon.addSecs(++seconds), station);
    }
    qsizetype HandInLines()
    {
        qsizetype lines = 0;
        for (const JournalEvent& e : Journal::Read(catalogue.JournalFile(Noon)))
            lines += e.kind == JournalKind::Baixa && e.standing == JournalEvent::Standing::Good;
        return lines;
    }

    // dir must stay the first member: counter takes its path from it during construction, and
    // members are built in order of declaration. counter therefore exists before SetUp has copied
    // the catalogue.
    TempAppDir dir;
    ProductCatalogue catalogue;
    VoucherHandIn counter{dir.file("Produtos.xml")};
    int seconds = 0;
};

// A voucher its printer did not confirm, settled as on paper (found whole, or printed again
// as the original), is valid at a counter that read it before and at one started after.
TEST_F(HandInTest, AVoucherSettledAsOnPaperIsValid)
{
    for (const bool reissued : {false, true}) {
        SCOPED_TRACE(reissued);
        const auto numbers = Issue(2, 0); // the first had begun to print
        EXPECT_EQ(HandIn(CodeOf(numbers, 1)).verdict, Verdict::NotPrinted) << "not settled yet";
        catalogue.RecordSettled({numbers.vouchers, numbers.vouchers.first}, reissued);
        // The counter that read the journal before, or one started after the settlement.
        VoucherHandIn restarted(dir.file("Produtos.xml"));
        VoucherHandIn& first = reissued ? restarted : counter;
        VoucherHandIn& second = reissued ? counter : restarted;
        const QString code = CodeOf(numbers, 1);
        EXPECT_EQ(first.HandIn(code, Noon.addSecs(++seconds), "BALCAO").Title().toStdString(),
                  "FICHA VÁLIDA");
        EXPECT_EQ(second.HandIn(code, Noon.addSecs(++seconds), "BALCAO2").verdict,
                  Verdict::AlreadyReceived);
        EXPECT_EQ(HandIn(CodeOf(numbers, 2)).verdict, Verdict::NotPrinted)
            << "the one that never began stays unprinted";
    }
}

TEST_F(HandInTest, AVoucherIsAcceptedOnceAndThenToldWhenAndWhere)
{
    const auto numbers = Issue(3, 3);
    const QString code = CodeOf(numbers, 2);
    HandInAnswer answer = HandIn(code);
    EXPECT_EQ(answer.verdict, Verdict::Valid);
    EXPECT_EQ(answer.Title().toStdString(), "FICHA VÁLIDA");
    EXPECT_EQ(answer.number, 43);
    EXPECT_EQ(answer.Detail(), "PASTEL - Nº 00043");
    EXPECT_EQ(HandInLines(), 1);

    // Another counter, which never read the journal, knows it as well.
    VoucherHandIn other(dir.file("Produtos.xml"));
    for (VoucherHandIn* reader : {&counter, &other}) {
        answer = reader->HandIn(VoucherCode::Parse(code)->Grouped(), Noon.addSecs(60),
                                QStringLiteral("BALCAO2"));
        EXPECT_EQ(answer.verdict, Verdict::AlreadyReceived);
        EXPECT_EQ(answer.Title().toStdString(), "FICHA JÁ RECEBIDA");
        EXPECT_EQ(answer.receivedBy, "BALCAO");
        EXPECT_EQ(answer.receivedAt, Noon.addSecs(1));
        EXPECT_TRUE(answer.Detail().contains("16/12/2026 às 12:00:01 na estação BALCAO"))
            << answer.Detail().toStdString();
    }
    EXPECT_EQ(HandInLines(), 1);
    // The Baixa line counts as nothing in money and passes its own check.
    for (const JournalEvent& e : Journal::Read(catalogue.JournalFile(Noon)))
        if (e.kind == JournalKind::Baixa) {
            EXPECT_EQ(e.standing, JournalEvent::Standing::Good) << e.why.toStdString();
            EXPECT_EQ(e.Value(), 0);
            EXPECT_EQ(e.first, 43);
            EXPECT_EQ(VoucherHandIn::CodeOf(e)->Digits(), code);
        }
}

TEST_F(HandInTest, AnyOneCharacterChangedOrAnotherShopsKeyIsInvalid)
{
    const auto first = Issue(3, 3);
    Issue(5, 5); // more issues whose codes a change could land on
    const QString code = CodeOf(first, 2);
    for (int i = 0; i < code.size(); ++i)
        for (const QChar replacement :
             {QChar(u'0' + (code[i].digitValue() + 1) % 10),
              QChar(u'0' + (code[i].digitValue() + 5) % 10), QChar(u'X')}) {
            QString changed = code;
            changed[i] = replacement;
            EXPECT_EQ(HandIn(changed).verdict, Verdict::Invalid) << changed.toStdString();
        }
    const VoucherCode foreign =
        VoucherCode::Make(QByteArray(32, '\x01'), first.vouchers.issue, 2, first.product.id, 43);
    const HandInAnswer answer = HandIn(foreign.Digits());
    EXPECT_EQ(answer.verdict, Verdict::Invalid);
    EXPECT_EQ(answer.Title().toStdString(), "FICHA INVÁLIDA");
    EXPECT_EQ(HandInLines(), 0);
    EXPECT_EQ(HandIn(code).verdict, Verdict::Valid);
}

TEST_F(HandInTest, NumbersThatDidNotPrintAreRefused)
{
    const auto cancelled = Issue(2, 0, true);
    const auto failed = Issue(3, 1); // stopped after the first: the rest unconfirmed
    const auto unrecorded = catalogue.Reserve(Pastel, 1);
    const auto reduced = Issue(2, 2);
    // This has to come straight after the reduced issue, because it takes back the last number
    // given out. That is position 2 of reduced, which is refused although it was recorded as
    // printed.
    catalogue.Reserve(Pastel, -1); // the last number goes out again
    const struct
    {
        QString code;
        QString reason;
    } cases[] = {
        {CodeOf(cancelled, 1), "impressão cancelada"},
        {CodeOf(failed, 2), "impressão não confirmada"},
        {CodeOf(unrecorded, 1), "sem registro de impressão"},
        {CodeOf(reduced, 2), "número reduzido e emitido de novo"},
    };
    for (const auto& c : cases) {
        const HandInAnswer answer = HandIn(c.code);
        EXPECT_EQ(answer.verdict, Verdict::NotPrinted) << c.reason.toStdString();
        EXPECT_EQ(answer.Title().toStdString(), "FICHA NÃO IMPRESSA");
        EXPECT_TRUE(answer.Detail().endsWith(c.reason)) << answer.Detail().toStdString();
    }
    // Position 1 was printed in both issues, so a failure or a reduction later in the issue does
    // not spoil it. These two make the only journal lines; the four refusals add none.
    EXPECT_EQ(HandIn(CodeOf(failed, 1)).verdict, Verdict::Valid);
    EXPECT_EQ(HandIn(CodeOf(reduced, 1)).verdict, Verdict::Valid);
    EXPECT_EQ(HandInLines(), 2);
}

TEST_F(HandInTest, GivenBackNumbersAreRefused)
{
    auto numbers = catalogue.Reserve(Pastel, 3);
    catalogue.GiveBack(numbers, 1);
    catalogue.RecordOutcome(numbers.vouchers, 1, QStringLiteral("erro"), false);
    const HandInAnswer answer = HandIn(CodeOf(numbers, 3));
    EXPECT_EQ(answer.verdict, Verdict::NotPrinted);
    EXPECT_TRUE(answer.Detail().endsWith("número devolvido")) << answer.Detail().toStdString();
}

// A genuine voucher whose journal lines were changed by hand is neither refused nor taken:
// the counter is told which line to check by hand. Codes of untouched issues and codes of no
// issue answer as before.
TEST_F(HandInTest, AVoucherWhoseLineWasAlteredIsCheckedByHand)
{
    // Lines 2 and 3: 42 to 44; lines 4 and 5: 45 and 46; lines 6 and 7: 47 and 48. Line 8 is
    // the hand-in of 45, where a case takes it.
    const auto before = Issue(3, 3);
    const auto numbers = Issue(2, 2);
    const auto after = Issue(2, 2);
    const QString path = catalogue.JournalFile(Noon);
    const QString name = QFileInfo(path).fileName();
    const QByteArray written = dir.read(name);
    // Each case starts from the journal as written and the end record that goes with it, so
    // that the hand-ins of a case before are not a cut-off tail.
    const QString record = JournalEndFile::FileFor(QFileInfo(path).absolutePath());
    ASSERT_TRUE(WaitFor([&] {
        const std::optional<JournalEnd> end =
            JournalEndFile::Read(RealJournalDisk::Instance(), QFileInfo(path).absolutePath());
        return end && end->sequence == 6;
    }));
    const QByteArray kept = dir.read(QFileInfo(record).fileName());
    const auto restore = [&](const QByteArray& journal) {
        dir.write(name, journal);
        dir.write(QFileInfo(record).fileName(), kept);
    };
    const auto edit = [&](const QByteArray& bytes, int line, int field, const QByteArray& value) {
        QList<QByteArray> lines = bytes.split('\n');
        QList<QByteArray> fields = lines[line - 1].split(';');
        if (field < 0)
            fields = {"16/12/2026;12:00:00;###"};
        else
            fields[field] = value;
        lines[line - 1] = fields.join(';');
        return lines.join('\n');
    };
    constexpr int Station = 2, Price = 6, First = 7, Last = 8, Detail = 11, Unreadable = -1;
    const struct
    {
        const char* name;
        bool handedIn; // the voucher was handed in before the edit
        int line;
        int field;
        QByteArray value;
    } cases[] = {
        {"the reservation's detail", false, 4, Detail, "editado"},
        {"the reservation's first number", false, 4, First, "40"},
        {"the reservation unreadable", false, 4, Unreadable, {}},
        {"the print's price", false, 5, Price, "1,00"},
        {"the print's last number", false, 5, Last, "2000000"},
        {"the print unreadable", false, 5, Unreadable, {}},
        {"the hand-in's station", true, 8, Station, "OUTRO"},
    };
    const QString code = CodeOf(numbers, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = written;
        if (c.handedIn) {
            restore(written);
            VoucherHandIn first(dir.file("Produtos.xml"));
            ASSERT_EQ(first.HandIn(code, Noon.addSecs(30), "BALCAO").verdict, Verdict::Valid);
            bytes = dir.read(name);
        }
        if (c.handedIn)
            dir.write(name, edit(bytes, c.line, c.field, c.value));
        else
            restore(edit(bytes, c.line, c.field, c.value));
        VoucherHandIn reader(dir.file("Produtos.xml"));
        const HandInAnswer answer = reader.HandIn(code, Noon.addSecs(60), "BALCAO");
        EXPECT_EQ(answer.verdict, Verdict::JournalAltered) << answer.Title().toStdString();
        EXPECT_EQ(answer.Title().toStdString(), "MOVIMENTO ALTERADO");
        const QString where = QStringLiteral("linha %1 de %2").arg(c.line).arg(name);
        EXPECT_TRUE(answer.Detail().endsWith(QStringLiteral("Conferir à mão (%1)").arg(where)))
            << answer.Detail().toStdString();
        EXPECT_FALSE(answer.Accepted());
        EXPECT_EQ(reader.HandIn(CodeOf(before, 1), Noon.addSecs(61), "BALCAO").verdict,
                  Verdict::Valid);
        // The line after an unreadable one no longer follows: the next issue's reservation.
        const bool nextNamed = c.line == 5 && c.field == Unreadable;
        EXPECT_EQ(reader.HandIn(CodeOf(after, 2), Noon.addSecs(62), "BALCAO").verdict,
                  nextNamed ? Verdict::JournalAltered : Verdict::Valid);
        // Without its reservation's line as written, a code of that issue cannot be told
        // from a forged one: it goes to the same check.
        QString forged = code;
        forged[19] = QChar(u'0' + (forged[19].digitValue() + 1) % 10);
        EXPECT_EQ(reader.HandIn(forged, Noon.addSecs(63), "BALCAO").verdict,
                  c.line == 4 ? Verdict::JournalAltered : Verdict::Invalid);
    }
    // Where the voucher's line is named, so is its number.
    dir.write(name, edit(written, 5, Price, "1,00"));
    VoucherHandIn reader(dir.file("Produtos.xml"));
    EXPECT_EQ(reader.HandIn(code, Noon.addSecs(90), "BALCAO").Detail(),
              QStringLiteral("PASTEL - Nº 00045\nConferir à mão (linha 5 de %1)").arg(name));
}

// An outcome that a crash cut short is not an alteration: the voucher is one to settle in the
// reprint window, as a voucher its printer did not confirm.
TEST_F(HandInTest, AVoucherWhoseOutcomeACrashCutShortIsToBeSettled)
{
    const auto numbers = Issue(2, 2);
    const QString name = QFileInfo(catalogue.JournalFile(Noon)).fileName();
    QByteArray bytes = dir.read(name);
    const qsizetype last = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    dir.write(name, bytes.left(last + 30));
    const auto next = Issue(1, 1); // its line closes the torn one off
    VoucherHandIn reader(dir.file("Produtos.xml"));
    const HandInAnswer answer = reader.HandIn(CodeOf(numbers, 1), Noon.addSecs(60), "BALCAO");
    EXPECT_EQ(answer.verdict, Verdict::NotPrinted);
    EXPECT_TRUE(answer.Detail().endsWith(
        QStringLiteral("gravação interrompida (linha 3 de %1): confira-a em Reimprimir Fichas")
            .arg(name)))
        << answer.Detail().toStdString();
    EXPECT_EQ(reader.HandIn(CodeOf(next, 1), Noon.addSecs(61), "BALCAO").verdict, Verdict::Valid);
}

TEST_F(HandInTest, TheReportCountsPerProductWhatWasHandedInAndWhatIsStillOut)
{
    const auto numbers = Issue(3, 3);
    // Printed vouchers alone make no entry; the product appears once something has been handed in.
    EXPECT_TRUE(CashierPeriods::Current(dir.path(), Noon.addSecs(100)).handIns.isEmpty());
    HandIn(CodeOf(numbers, 1));
    HandIn(CodeOf(numbers, 3));
    // The repeat must not count: 2 received, and 3 printed less 2 leaves 1 open.
    HandIn(CodeOf(numbers, 3));
    const CashierPeriod period = CashierPeriods::Current(dir.path(), Noon.addSecs(100));
    ASSERT_EQ(period.handIns.size(), 1);
    EXPECT_EQ(period.handIns[0].produto, "Pastel");
    EXPECT_EQ(period.handIns[0].received, 2);
    EXPECT_EQ(period.handIns[0].open, 1);
    EXPECT_EQ(period.vouchers, 3);
}

} // namespace
