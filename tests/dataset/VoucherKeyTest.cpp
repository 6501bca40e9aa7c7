#include "dataset/VoucherKey.h"

#include "FaultyJournalDisk.h"
#include "TempAppDir.h"
#include "Unprivileged.h"
#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "common/Clock.h"
#include "dataset/CashierPeriod.h"
#include "dataset/CounterFloors.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/VoucherCode.h"
#include "dataset/VoucherHandIn.h"
#include "journal/Journal.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Verdict = HandInAnswer::Verdict;
using Standing = JournalEvent::Standing;

const QDateTime Noon(QDate(2026, 12, 16), QTime(12, 0));
const ProductCatalogue::RowRef Pastel{0, true, 101010100};

QByteArray KeyText(char fill)
{
    return QByteArray(32, fill).toHex() + '\n';
}

// A shared folder with the test catalogue, a station that issues coded vouchers and the
// key file beside them.
class VoucherKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        SetFixedClock(Noon);
        catalogue.Open(dir.file("Produtos.xml"));
    }
    void TearDown() override
    {
        SetAtomicFaultHook(nullptr);
        SetFixedClock(QDateTime());
    }
    // count vouchers of the pastel, all on paper.
    ProductCatalogue::Reservation Issue(int count, bool coded = true)
    {
        ProductCatalogue::Reservation numbers = catalogue.Reserve(Pastel, count, coded);
        catalogue.RecordOutcome(numbers.vouchers, count, QString(), false);
        return numbers;
    }
    static QString CodeOf(const ProductCatalogue::Reservation& numbers, int position)
    {
        return VoucherCode::Make(numbers.codeKey, numbers.vouchers.issue, position,
                                 numbers.product.id, numbers.vouchers.first + position - 1)
            .Digits();
    }
    QVector<JournalEvent> Lines() { return Journal::Read(catalogue.JournalFile(ClockNow())); }
    // The good "Chave" lines of the month's journal.
    QVector<JournalEvent> KeyLines()
    {
        QVector<JournalEvent> lines;
        for (const JournalEvent& e : Lines())
            if (e.kind == JournalKind::Chave && e.standing == Standing::Good)
                lines << e;
        return lines;
    }
    qint32 Counter()
    {
        catalogue.Synchronize();
        const TProductDataSet& data = catalogue.DataSet();
        return data.Value(data.Follow(Pastel), ProductField::Contador).toInt();
    }
    QString KeyFile() const { return VoucherKey::FileFor(dir.path()); }
    QByteArray KeyOnDisk() const { return dir.read("ChaveFichas.dat"); }
    QString FingerprintOnDisk() const
    {
        return VoucherKey::Fingerprint(QByteArray::fromHex(KeyOnDisk().trimmed()));
    }

    TempAppDir dir;
    ProductCatalogue catalogue;
};

// What happens to the key file before the next coded issue or hand-in.
enum class Damage
{
    Missing,
    Empty,
    Torn,      // the one write cut short before its flush
    OtherShop, // another folder's key copied over it
};

struct KeyCase
{
    const char* name;
    Damage damage;
    bool coded; // the journal holds coded vouchers of the key
    const char* problem;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

const KeyCase KeyCases[] = {
    {"missing, coded", Damage::Missing, true,
     "não foi encontrado (Arquivo ou diretório inexistente)"},
    {"empty, coded", Damage::Empty, true, "está vazio"},
    {"torn, coded", Damage::Torn, true,
     "não contém uma chave (gravação interrompida ou arquivo alterado)"},
    {"other shop's, coded", Damage::OtherShop, true, "contém outra chave (SHA-256 "},
    {"missing, none coded", Damage::Missing, false, nullptr},
    {"empty, none coded", Damage::Empty, false, nullptr},
    {"torn, none coded", Damage::Torn, false, nullptr},
    {"other shop's, none coded", Damage::OtherShop, false, nullptr},
};

class KeyDamageTest : public VoucherKeyTest, public ::testing::WithParamInterface<KeyCase>
{
protected:
    // The journal as the case has it: coded vouchers, or vouchers without codes and a key
    // the counter made; then the key file as damaged.
    void Prepare()
    {
        if (GetParam().coded) {
            first = Issue(3);
        } else {
            Issue(3, false);
            catalogue.CodeKey();
        }
        recorded = FingerprintOnDisk();
        whole = KeyOnDisk();
        ASSERT_EQ(whole.size(), 65);
        switch (GetParam().damage) {
        case Damage::Missing:
            ASSERT_TRUE(QFile::remove(KeyFile()));
            break;
        case Damage::Empty:
            dir.write("ChaveFichas.dat", "");
            break;
        case Damage::Torn:
            dir.write("ChaveFichas.dat", whole.left(37));
            break;
        case Damage::OtherShop:
            dir.write("ChaveFichas.dat", KeyText('\x77'));
            break;
        }
        damaged = QFile::exists(KeyFile()) ? KeyOnDisk() : QByteArray();
        linesBefore = Lines().size();
        counterBefore = Counter();
    }
    void ExpectRefusal(const std::function<void()>& action)
    {
        try {
            action();
            ADD_FAILURE() << "not refused";
        } catch (const AppError& error) {
            const QString message = error.message();
            EXPECT_TRUE(message.startsWith("O arquivo da chave das fichas " + KeyFile() + " " +
                                           QString::fromUtf8(GetParam().problem)))
                << message.toStdString();
            EXPECT_TRUE(message.contains(
                "O movimento tem fichas com código impressas com a chave SHA-256 " + recorded +
                ": restaure o arquivo a partir de uma cópia de segurança"))
                << message.toStdString();
            EXPECT_TRUE(message.contains("\"Gerar Nova Chave…\" na página Empresa"));
        }
        // Nothing replaced, nothing taken, nothing written.
        EXPECT_EQ(QFile::exists(KeyFile()), GetParam().damage != Damage::Missing);
        if (GetParam().damage != Damage::Missing) {
            EXPECT_EQ(KeyOnDisk(), damaged);
        }
        EXPECT_EQ(Lines().size(), linesBefore);
        EXPECT_EQ(Counter(), counterBefore);
    }

    ProductCatalogue::Reservation first;
    QByteArray whole;
    QString recorded;
    QByteArray damaged;
    qsizetype linesBefore = 0;
    qint32 counterBefore = 0;
};

TEST_P(KeyDamageTest, ACodedIssueIsRefusedWhileCodedVouchersNeedTheKeyElseItJournalsANewOne)
{
    Prepare();
    if (GetParam().coded) {
        ExpectRefusal([this] { catalogue.Reserve(Pastel, 2, true); });
        // Restored from its copy, the key codes as before, already named for the month.
        dir.write("ChaveFichas.dat", whole);
        EXPECT_EQ(Issue(1).codeKey, first.codeKey);
        EXPECT_EQ(KeyLines().size(), 1);
        return;
    }
    const auto numbers = Issue(2);
    ASSERT_EQ(numbers.codeKey.size(), 32);
    // Another shop's key is taken as it is where no voucher needs the old one.
    if (GetParam().damage == Damage::OtherShop) {
        EXPECT_EQ(KeyOnDisk(), damaged);
    }
    EXPECT_EQ(VoucherKey::Fingerprint(numbers.codeKey), FingerprintOnDisk());
    // Its fingerprint, never the key, just before the reservation, in the same append.
    const QVector<JournalEvent> lines = Lines();
    qsizetype reservation = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].kind == JournalKind::Reserva && lines[i].sequence == numbers.vouchers.issue)
            reservation = i;
    ASSERT_GT(reservation, 0);
    const JournalEvent& record = lines[reservation - 1];
    EXPECT_EQ(record.kind, JournalKind::Chave);
    EXPECT_EQ(record.detail, "SHA-256 " + FingerprintOnDisk());
    EXPECT_EQ(record.sequence + 1, numbers.vouchers.issue);
    EXPECT_FALSE(
        lines[reservation - 1].detail.contains(QString::fromLatin1(KeyOnDisk().trimmed())));
    // The counter checks the new vouchers with it.
    VoucherHandIn counter(dir.file("Produtos.xml"));
    EXPECT_EQ(counter.HandIn(CodeOf(numbers, 2), Noon, QStringLiteral("BALCAO")).verdict,
              Verdict::Valid);
}

TEST_P(KeyDamageTest, TheCounterIsRefusedWhileCodedVouchersNeedTheKeyElseItMakesAndJournalsOne)
{
    Prepare();
    if (GetParam().coded) {
        const QString code = CodeOf(first, 1);
        ExpectRefusal([this] { VoucherHandIn(dir.file("Produtos.xml")).Prepare(Noon); });
        VoucherHandIn counter(dir.file("Produtos.xml"));
        ExpectRefusal([&] { counter.HandIn(code, Noon, QStringLiteral("BALCAO")); });
        return;
    }
    VoucherHandIn counter(dir.file("Produtos.xml"));
    counter.Prepare(Noon);
    const QVector<JournalEvent> keys = KeyLines();
    if (GetParam().damage == Damage::OtherShop) {
        EXPECT_EQ(KeyOnDisk(), damaged);
        EXPECT_EQ(keys.size(), 1) << "the counter's first key only";
        return;
    }
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.last().detail, "SHA-256 " + FingerprintOnDisk());
    EXPECT_NE(FingerprintOnDisk(), recorded);
    EXPECT_EQ(Lines().size(), linesBefore + 1) << "the new key's line alone";
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyDamageTest, ::testing::ValuesIn(KeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_F(VoucherKeyTest, OnlyTheFirstCodedIssueOfAKeyInEachMonthNamesIt)
{
    Issue(2);
    Issue(1);
    Issue(1, false);
    Issue(4);
    EXPECT_EQ(KeyLines().size(), 1);
    const QString fingerprint = FingerprintOnDisk();

    // A new month's file names the key again with its first coded voucher.
    SetFixedClock(QDateTime(QDate(2027, 1, 2), QTime(9, 0)));
    Issue(1, false);
    EXPECT_TRUE(KeyLines().isEmpty());
    const auto january = Issue(1);
    ASSERT_EQ(KeyLines().size(), 1);
    EXPECT_EQ(KeyLines()[0].sequence + 1, january.vouchers.issue);
    EXPECT_EQ(KeyLines()[0].detail, "SHA-256 " + fingerprint);

    // Lost on the new month's first day, the key is still needed by December's vouchers.
    SetFixedClock(QDateTime(QDate(2027, 2, 1), QTime(9, 0)));
    QFile::remove(KeyFile());
    EXPECT_THROW(catalogue.Reserve(Pastel, 1, true), AppError);
}

// A sale's line stands between the key's line and its items' reservations: its vouchers are
// coded with the key all the same.
TEST_F(VoucherKeyTest, ACodedSaleNamesTheKeyItsVouchersNeed)
{
    const TProductDataSet& data = catalogue.DataSet();
    const qint64 price = TProductDataSet::ToCurrency(
        data.Value(data.Follow(Pastel), ProductField::Preco).toDouble());
    JournalEvent::Payment paid;
    paid.cash = paid.handed = 2 * price;
    const ProductCatalogue::SaleReservation sale = catalogue.ReserveSale(
        {{Pastel, 2, price}}, paid, QString(), QStringLiteral("2 x Pastel"), true);
    ASSERT_EQ(sale.items.size(), 1);
    ASSERT_EQ(sale.codeKey.size(), 32);
    catalogue.RecordOutcome(sale.items[0].vouchers, 2, QString(), false);
    ASSERT_EQ(KeyLines().size(), 1);

    // Lost, the key is still needed by the sale's vouchers.
    const QByteArray whole = KeyOnDisk();
    ASSERT_TRUE(QFile::remove(KeyFile()));
    EXPECT_THROW(catalogue.Reserve(Pastel, 1, true), AppError);
    ProductCatalogue station;
    station.Open(dir.file("Produtos.xml"));
    EXPECT_THROW(station.CodeKey(), AppError);
    EXPECT_FALSE(QFile::exists(KeyFile()));

    // Restored, it is named once for the month: the next coded issue writes no line of its own.
    dir.write("ChaveFichas.dat", whole);
    EXPECT_EQ(Issue(1).codeKey, sale.codeKey);
    EXPECT_EQ(KeyLines().size(), 1);
}

TEST_F(VoucherKeyTest, AfterACloseTheMonthBeforesVouchersStillNeedTheKeyAtAStationStartedAnew)
{
    const auto december = Issue(2);
    // Closed early in the next month: the counter still takes December's vouchers.
    SetFixedClock(QDateTime(QDate(2027, 1, 2), QTime(9, 0)));
    catalogue.CloseDay();
    ASSERT_TRUE(QFile::remove(KeyFile()));
    ProductCatalogue station;
    station.Open(dir.file("Produtos.xml"));
    EXPECT_THROW(station.Reserve(Pastel, 1, true), AppError);
    EXPECT_THROW(station.CodeKey(), AppError);
    EXPECT_THROW(catalogue.Reserve(Pastel, 1, true), AppError);
    EXPECT_FALSE(QFile::exists(KeyFile()));
    EXPECT_EQ(Counter(), 0);
}

TEST_F(VoucherKeyTest, AReservationUndoneInItsTransactionLeavesTheKeyUnnamed)
{
    Issue(1, false);
    catalogue.CodeKey();
    ASSERT_EQ(KeyLines().size(), 1);
    // The catalogue cannot be written: the reservation and its key line are undone.
    SetAtomicFaultHook([](AtomicStep step) { return step == AtomicStep::Commit; });
    EXPECT_THROW(catalogue.Reserve(Pastel, 2, true), AppError);
    SetAtomicFaultHook(nullptr);
    const QVector<JournalEvent> lines = Lines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[lines.size() - 4].kind, JournalKind::Chave);
    EXPECT_EQ(lines[lines.size() - 4].standing, Standing::Voided);
    // No coded voucher stands: the key may still go, and a new one is made in its place.
    QFile::remove(KeyFile());
    const auto numbers = Issue(1);
    EXPECT_EQ(VoucherKey::Fingerprint(numbers.codeKey), FingerprintOnDisk());
    EXPECT_EQ(KeyLines().last().sequence + 1, numbers.vouchers.issue);
}

TEST_F(VoucherKeyTest, KeyLinesCountForNoSaleNoFloorAndNoAlteration)
{
    Issue(3, false);
    const CashierPeriod plain = CashierPeriods::Current(dir.path(), Noon);
    Issue(2);
    VoucherKey(dir.file("Produtos.xml")).Renew(Noon);
    Issue(1);
    const CashierPeriod period = CashierPeriods::Current(dir.path(), Noon);
    EXPECT_EQ(period.vouchers, plain.vouchers + 3);
    EXPECT_EQ(period.amount, plain.amount * 2);
    EXPECT_TRUE(period.altered.isEmpty()) << period.altered[0].why.toStdString();
    EXPECT_EQ(period.from, plain.from);
    for (const JournalEvent& e : Lines()) {
        EXPECT_EQ(e.standing, Standing::Good) << e.Where().toStdString();
        if (e.kind == JournalKind::Chave) {
            EXPECT_EQ(e.Value(), 0);
        }
    }
    EXPECT_EQ(KeyLines().size(), 3);
    CounterFloors floors(dir.path());
    floors.Update(Noon);
    EXPECT_EQ(floors.Floor(Pastel.id), Counter());
}

TEST_F(VoucherKeyTest, ANewKeyAskedForIsJournaledAndCodesTheVouchersAfterIt)
{
    const auto before = Issue(2);
    const QByteArray old = KeyOnDisk();
    const QString fingerprint = VoucherKey(dir.file("Produtos.xml")).Renew(Noon.addSecs(60));
    EXPECT_NE(KeyOnDisk(), old);
    EXPECT_EQ(fingerprint, FingerprintOnDisk());
    ASSERT_EQ(KeyLines().size(), 2);
    EXPECT_EQ(KeyLines().last().detail, "SHA-256 " + fingerprint);
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(KeyFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0660u);

    const auto after = Issue(1);
    EXPECT_EQ(VoucherKey::Fingerprint(after.codeKey), fingerprint);
    ASSERT_EQ(KeyLines().size(), 3) << "named again with its first voucher";
    EXPECT_EQ(KeyLines().last().sequence + 1, after.vouchers.issue);
    VoucherHandIn counter(dir.file("Produtos.xml"));
    EXPECT_EQ(counter.HandIn(CodeOf(after, 1), Noon, QStringLiteral("BALCAO")).verdict,
              Verdict::Valid);
    EXPECT_EQ(counter.HandIn(CodeOf(before, 1), Noon, QStringLiteral("BALCAO")).verdict,
              Verdict::Invalid);
    // The key it replaced, copied back, is now another key.
    dir.write("ChaveFichas.dat", old);
    EXPECT_THROW(catalogue.Reserve(Pastel, 1, true), AppError);
}

TEST_F(VoucherKeyTest, AFailedWriteOfTheKeyKeepsTheOldFile)
{
    const AtomicStep steps[] = {AtomicStep::Open, AtomicStep::Write, AtomicStep::Sync,
                                AtomicStep::Commit};
    for (const AtomicStep failing : steps) {
        SCOPED_TRACE(int(failing));
        // A torn key where no voucher needs it: the issue would replace it.
        dir.write("ChaveFichas.dat", KeyText('\x11').left(20));
        const qint32 counter = Counter();
        const qsizetype lines = Lines().size();
        SetAtomicFaultHook([failing](AtomicStep step) { return step == failing; });
        EXPECT_THROW(catalogue.Reserve(Pastel, 1, true), AppError);
        SetAtomicFaultHook(nullptr);
        EXPECT_EQ(KeyOnDisk(), KeyText('\x11').left(20));
        EXPECT_EQ(Counter(), counter);
        EXPECT_EQ(Lines().size(), lines);

        // The operator's new key: its line is undone with the write.
        dir.write("ChaveFichas.dat", KeyText('\x22'));
        SetAtomicFaultHook([failing](AtomicStep step) { return step == failing; });
        EXPECT_THROW(VoucherKey(dir.file("Produtos.xml")).Renew(Noon), AppError);
        SetAtomicFaultHook(nullptr);
        EXPECT_EQ(KeyOnDisk(), KeyText('\x22'));
        EXPECT_TRUE(KeyLines().isEmpty());
        QFile::remove(KeyFile());
    }
    // A folder that cannot be flushed keeps the new key, and says so.
    SetAtomicFaultHook([](AtomicStep step) { return step == AtomicStep::SyncFolder; });
    EXPECT_THROW(VoucherKey(dir.file("Produtos.xml")).Renew(Noon), AppError);
    SetAtomicFaultHook(nullptr);
    ASSERT_EQ(KeyLines().size(), 1);
    EXPECT_EQ(KeyLines()[0].detail, "SHA-256 " + FingerprintOnDisk());
}

TEST_F(VoucherKeyTest, AKeyWhoseLineCannotBeJournaledIsNotMade)
{
    using Step = FaultyJournalDisk::Step;
    Issue(1, false);
    const Step steps[] = {Step::Write, Step::Sync};
    for (const Step failing : steps) {
        SCOPED_TRACE(int(failing));
        FaultyJournalDisk disk;
        disk.SetFault([failing](Step step, const QString&) { return step == failing ? EIO : 0; });
        // The counter's first key, where no voucher is coded yet.
        QFile::remove(KeyFile());
        EXPECT_THROW(VoucherHandIn(dir.file("Produtos.xml"), disk).Prepare(Noon), AppError);
        EXPECT_FALSE(QFile::exists(KeyFile()));
        // The operator's new key.
        dir.write("ChaveFichas.dat", KeyText('\x44'));
        EXPECT_THROW(VoucherKey(dir.file("Produtos.xml"), disk).Renew(Noon), AppError);
        EXPECT_EQ(KeyOnDisk(), KeyText('\x44'));
        EXPECT_TRUE(KeyLines().isEmpty());
        for (const JournalEvent& e : Lines()) {
            EXPECT_NE(e.standing, Standing::Altered) << e.Where().toStdString();
        }
    }
    // The disk whole again, the counter makes its key, named.
    QFile::remove(KeyFile());
    FaultyJournalDisk disk;
    VoucherHandIn(dir.file("Produtos.xml"), disk).Prepare(Noon);
    ASSERT_EQ(KeyLines().size(), 1);
    EXPECT_EQ(KeyLines()[0].detail, "SHA-256 " + FingerprintOnDisk());
}

TEST_F(VoucherKeyTest, VouchersHandedInBeforeKeysWereNamedStillNeedTheirKey)
{
    // A month written before the journal named keys: a coded voucher handed in.
    const auto numbers = catalogue.Reserve(Pastel, 1);
    catalogue.RecordOutcome(numbers.vouchers, 1, QString(), false);
    const QByteArray key = QByteArray::fromHex(KeyText('\x33').trimmed());
    dir.write("ChaveFichas.dat", KeyText('\x33'));
    JournalEvent handIn;
    handIn.when = Noon;
    handIn.station = QStringLiteral("BALCAO");
    handIn.kind = JournalKind::Baixa;
    handIn.product = numbers.vouchers.product;
    handIn.first = handIn.last = numbers.vouchers.first;
    handIn.count = 1;
    handIn.detail = VoucherHandIn::DetailOf(
        VoucherCode::Make(key, numbers.vouchers.issue, 1, Pastel.id, numbers.vouchers.first));
    Journal::Append(catalogue.JournalFile(Noon), {handIn});
    QFile::remove(KeyFile());
    try {
        catalogue.Reserve(Pastel, 1, true);
        ADD_FAILURE() << "not refused";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().contains(
            "O movimento tem fichas com código já recebidas na Baixa de Fichas: restaure"))
            << error.message().toStdString();
    }
    // Restored, the key is named with the next coded voucher.
    dir.write("ChaveFichas.dat", KeyText('\x33'));
    const auto next = Issue(1);
    EXPECT_EQ(next.codeKey, key);
    ASSERT_EQ(KeyLines().size(), 1);
    EXPECT_EQ(KeyLines()[0].detail, "SHA-256 " + VoucherKey::Fingerprint(key));
}

TEST(VoucherKeyFile, MadeForTheFolderForItsStationsOnlyAndNeverThroughALink)
{
    SetFixedClock(Noon);
    TempAppDir dir;
    ProductCatalogue catalogue;
    catalogue.Open(dir.file("Produtos.xml"));
    const QByteArray key = catalogue.CodeKey();
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(catalogue.CodeKey(), key);
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(VoucherKey::FileFor(dir.path())).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0660u);

    TempAppDir shared;
    TempAppDir elsewhere;
    elsewhere.write("secret", QByteArray(64, 'a') + '\n');
    const std::string planted =
        PlantForeignLink(VoucherKey::FileFor(shared.path()), elsewhere.file("secret"));
    SetFixedClock(QDateTime());
    if (planted.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << planted;
    ASSERT_EQ(planted, "");
    ProductCatalogue station;
    station.Open(shared.file("Produtos.xml"));
    EXPECT_THROW(station.CodeKey(), AppError);
    EXPECT_THROW(VoucherKey(shared.file("Produtos.xml")).Renew(Noon), AppError);
    EXPECT_EQ(elsewhere.read("secret"), QByteArray(64, 'a') + '\n');
}

} // namespace
