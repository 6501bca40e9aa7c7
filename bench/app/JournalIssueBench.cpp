#include "BenchFolder.h"
#include "BusyMonth.h"
#include "CatalogueGenerator.h"
#include "Interleaved.h"
#include "app/VoucherIssue.h"
#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/DataFileLink.h"
#include "dataset/CatalogueLock.h"
#include "dataset/CatalogueStore.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What the month's journal adds to an issue of vouchers, late in a busy month (its file holds
// 200,000 lines of four stations). The issue as the program makes it (numbers taken with
// their journal line, vouchers to FILE, the outcome's line) against the same catalogue
// transaction without journal lines, as an issue was before there was a journal, followed by
// the same vouchers.
namespace {

constexpr int Products = 200; // a large snack bar's catalogue

class IssueFolder : public BenchFolder
{
public:
    IssueFolder() : BenchFolder("[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nPrnImpressora=0\r\n")
    {
        SetFixedClock(BusyMonthNow);
        if (!WriteBusyMonth(QFileInfo(catalogue()).absolutePath()))
            qFatal("the month's journal could not be written");
        ::sync(); // the month's writing-back is no part of the issues timed
        // The month closed every day: a station's own catalogue follows its journal, each
        // counter at the journal's last number since the last close (brought there by the
        // first transaction), none above it as in a copy restored from before that close.
        WriteGeneratedCatalogue(catalogue(), Products, GeneratedCounters::Zero);
        WriteGeneratedCatalogue(bareCatalogue(), Products, GeneratedCounters::Zero);
        // The driver writes its defaults to the settings file on a station's first print.
        int printed = 0;
        IssueVouchers(Job(1, 1), {}, printed);
    }
    ~IssueFolder() { SetFixedClock({}); }
    QString catalogue() const { return file(QStringLiteral("Produtos.xml")); }
    // A copy for the store alone, in a folder of its own so that neither side reads what the
    // other wrote: no journal there, as before there was one.
    QString bareCatalogue() const { return m_bare.filePath(QStringLiteral("Produtos.xml")); }
    static VoucherSeries Job(qint64 first, int quantity)
    {
        VoucherSeries vouchers;
        vouchers.product.produto = QStringLiteral("Pastel de queijo");
        vouchers.product.precoCurrency = 65000;
        vouchers.first = first;
        vouchers.count = quantity;
        vouchers.empresa = QStringLiteral("Pastelaria São João");
        return vouchers;
    }

private:
    QTemporaryDir m_bare;
};

// The catalogue store alone: the same lock, fresh look and atomic write a reservation makes,
// with no journal line; then the vouchers.
class StoreOnly
{
public:
    explicit StoreOnly(const QString& file) { m_store.Open(file); }
    bool Issue(int row, int quantity)
    {
        qint64 first = 0;
        m_store.Transaction([&] {
            m_rows.SetRecNo(row);
            first = qint64(m_rows.AsInteger(ProductField::Contador)) + 1;
            m_rows.Edit();
            m_rows.SetAsInteger(ProductField::Contador, first - 1 + quantity);
            m_rows.Post();
        });
        int printed = 0;
        IssueVouchers(IssueFolder::Job(first, quantity), {}, printed);
        return printed == quantity;
    }

private:
    TProductDataSet m_rows;
    CatalogueStore m_store{m_rows};
};

bool IssueWithJournal(ProductCatalogue& station, int row, int quantity)
{
    const IssueOutcome outcome =
        IssueProductVouchers(station, station.DataSet().RefAt(row), quantity, true,
                             {QStringLiteral("Pastelaria São João"), false, {}});
    return outcome.printed == quantity && !outcome.error;
}

void BM_IssueWithJournal(benchmark::State& state)
{
    IssueFolder folder;
    ProductCatalogue station;
    station.Open(folder.catalogue());
    station.Synchronize(); // the month's first reading, once per run of the program
    const int quantity = int(state.range(0));
    for (auto _ : state)
        if (!IssueWithJournal(station, Products / 2, quantity))
            state.SkipWithError("the issue did not print whole");
}
BENCHMARK(BM_IssueWithJournal)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_IssueStoreOnly(benchmark::State& state)
{
    IssueFolder folder;
    StoreOnly station(folder.bareCatalogue());
    const int quantity = int(state.range(0));
    for (auto _ : state)
        if (!station.Issue(Products / 2, quantity))
            state.SkipWithError("the issue did not print whole");
}
BENCHMARK(BM_IssueStoreOnly)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Both interleaved issue by issue on one folder, so that whatever else the machine and its
// disk do weighs on both alike: "ratio" is the journaled issue's time over the store's; the
// time is the journaled issue's. Target: 1.15.
void BM_JournalOverStore(benchmark::State& state)
{
    IssueFolder folder;
    ProductCatalogue station;
    station.Open(folder.catalogue());
    station.Synchronize(); // the month's first reading, once per run of the program
    StoreOnly bare(folder.bareCatalogue());
    const int quantity = int(state.range(0));
    Interleaved run(state);
    for (auto _ : state) {
        bool whole = false, bareWhole = false;
        run.Step([&] { whole = IssueWithJournal(station, Products / 2, quantity); });
        run.Floor([&] { bareWhole = bare.Issue(Products / 2, quantity); });
        if (!whole || !bareWhole)
            state.SkipWithError("an issue did not print whole");
    }
}
BENCHMARK(BM_JournalOverStore)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Apply(Interleaved::Spread);

// Where a journaled issue's time goes: the reservation's transaction (lock, fresh look,
// journal line, catalogue write), the vouchers, and the outcome's transaction (lock, fresh
// look, journal line, no catalogue write); in milliseconds per issue.
void BM_JournaledIssueParts(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    IssueFolder folder;
    ProductCatalogue station;
    station.Open(folder.catalogue());
    station.Synchronize(); // the month's first reading, once per run of the program
    const int quantity = int(state.range(0));
    Clock::duration reserve{}, print{}, outcome{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        ProductCatalogue::Reservation numbers =
            station.Reserve(station.DataSet().RefAt(Products / 2), quantity);
        const Clock::time_point reserved = Clock::now();
        int printed = 0;
        IssueVouchers(IssueFolder::Job(numbers.vouchers.first, quantity), {}, printed);
        const Clock::time_point done = Clock::now();
        station.RecordOutcome(numbers.vouchers, printed, QString(), false);
        outcome += Clock::now() - done;
        print += done - reserved;
        reserve += reserved - start;
    }
    const double n = double(state.iterations());
    state.counters["reserve_ms"] = Ms(reserve).count() / n;
    state.counters["vouchers_ms"] = Ms(print).count() / n;
    state.counters["outcome_ms"] = Ms(outcome).count() / n;
}
BENCHMARK(BM_JournaledIssueParts)->Arg(1)->Unit(benchmark::kMillisecond);

// The outcome's line written under the lock as RecordOutcome writes it, but left for the
// next append's flush (or the system's) to put on disk.
void RecordOutcomeUnflushed(const QString& catalogue, const ProductCatalogue::Reservation& numbers,
                            int printed)
{
    const CatalogueLock lock(catalogue);
    JournalEvent done;
    done.when = ClockNow();
    done.station = ComputerNameCapitalized().toUpper();
    done.kind = JournalKind::Impresso;
    const VoucherSeries& vouchers = numbers.vouchers;
    done.product = vouchers.product;
    done.first = vouchers.first;
    done.last = vouchers.Number(printed);
    done.count = printed;
    done.detail = QStringLiteral("%1 de %2").arg(printed).arg(vouchers.count);
    JournalChain chain;
    const QByteArray line = Journal::Line(done, chain);
    const QByteArray path =
        QFile::encodeName(Journal::FileFor(QFileInfo(catalogue).absolutePath(), done.when.date()));
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || ::write(fd, line.constData(), size_t(line.size())) != line.size())
        qFatal("the outcome could not be appended");
    ::close(fd);
}

// As BM_JournalOverStore, with the outcome's line not flushed on its own: the reservation's
// line stays flushed before the catalogue is written, so that no number is ever taken
// without its record; a power cut could only lose what came of the last issue, which the
// report then lists as used without record.
void BM_JournalOverStoreOutcomeUnflushed(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    IssueFolder folder;
    ProductCatalogue station;
    station.Open(folder.catalogue());
    station.Synchronize(); // the month's first reading, once per run of the program
    StoreOnly bare(folder.bareCatalogue());
    const int quantity = int(state.range(0));
    Clock::duration journaled{}, floor{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const ProductCatalogue::Reservation numbers =
            station.Reserve(station.DataSet().RefAt(Products / 2), quantity);
        int printed = 0;
        IssueVouchers(IssueFolder::Job(numbers.vouchers.first, quantity), {}, printed);
        RecordOutcomeUnflushed(folder.catalogue(), numbers, printed);
        const Clock::time_point middle = Clock::now();
        const bool bareWhole = bare.Issue(Products / 2, quantity);
        journaled += middle - start;
        floor += Clock::now() - middle;
        if (printed != quantity || !bareWhole)
            state.SkipWithError("an issue did not print whole");
    }
    state.counters["ratio"] = double(journaled.count()) / double(floor.count());
}
BENCHMARK(BM_JournalOverStoreOutcomeUnflushed)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The line of one voucher printed.
JournalEvent PrintedLine()
{
    JournalEvent event;
    event.when = ClockNow();
    event.station = QStringLiteral("CAIXA01");
    event.kind = JournalKind::Impresso;
    event.product.hasId = true;
    event.product.id = 100000100;
    event.product.produto = QStringLiteral("Pastel de queijo");
    event.product.precoCurrency = 65000;
    event.first = event.last = 42;
    event.count = 1;
    event.detail = QStringLiteral("1 de 1");
    return event;
}

// One journal line appended as Journal::Append does it, flush to disk included.
void BM_JournalAppendOneLine(benchmark::State& state)
{
    IssueFolder folder;
    const QString path = folder.file(QStringLiteral("Movimento.csv"));
    const JournalEvent event = PrintedLine();
    for (auto _ : state)
        Journal::Append(path, {event});
}
BENCHMARK(BM_JournalAppendOneLine)->Unit(benchmark::kMillisecond);

// The same bytes appended by open, write and close, without the flush to disk: what the
// journal line costs when the disk is left to write it when it will.
void BM_AppendOneLineUnflushed(benchmark::State& state)
{
    IssueFolder folder;
    const QByteArray path = QFile::encodeName(folder.file(QStringLiteral("append.csv")));
    JournalEvent event;
    event.when = ClockNow();
    event.station = QStringLiteral("CAIXA01");
    event.kind = JournalKind::Impresso;
    JournalChain chain;
    const QByteArray line = Journal::Line(event, chain);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, line.constData(), size_t(line.size())) != line.size())
            state.SkipWithError("the append failed");
        ::close(fd);
    }
}
BENCHMARK(BM_AppendOneLineUnflushed)->Unit(benchmark::kMicrosecond);

// What the check costs an issue. Each of an issue's two journal appends reads the chain
// where the month's file ends and hashes its line; "without the check" the same bytes would
// only be made and appended and flushed. Issue by issue, interleaved: an issue as the program makes
// it, then the checked append of a line like its outcome's and the plain append of the same
// line, both to a copy of the month's file that grows as the real one does. "ratio" is an
// issue's time over its time less what its two checks add (target: at most 1.05).
void BM_CheckOverIssue(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    IssueFolder folder;
    ProductCatalogue station;
    station.Open(folder.catalogue());
    station.Synchronize(); // the month's first reading, once per run of the program
    IssueWithJournal(station, Products / 2, 1); // the month's file exists from here on
    QTemporaryDir copies;
    const QString month = station.JournalFile(ClockNow());
    const QString checkedCopy = copies.filePath(QFileInfo(month).fileName());
    const QByteArray plainCopy = QFile::encodeName(copies.filePath(QStringLiteral("plain.csv")));
    QFile::copy(month, checkedCopy);
    const JournalEvent event = PrintedLine();
    // A busy day's file, longer than the end the chain is looked for in.
    Journal::Append(checkedCopy, QVector<JournalEvent>(2000, event));
    QFile::remove(QFile::decodeName(plainCopy));
    QFile::copy(checkedCopy, QFile::decodeName(plainCopy));
    const auto AppendChecked = [&] { Journal::Append(checkedCopy, {event}); };
    const auto AppendPlain = [&] {
        // The line is made as without the check (its hash, a few dozen bytes, counted here).
        JournalChain none;
        const QByteArray line = Journal::Line(event, none);
        // The steps of an append that are not the check: the shared folder's open, a look at
        // the file and at its last byte, the write, the flush.
        ::open(plainCopy.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int fd = OpenDataFile(QFile::decodeName(plainCopy), O_RDWR | O_APPEND | O_CLOEXEC);
        struct stat info
        {};
        char last = 0;
        if (fd < 0 || ::fstat(fd, &info) != 0 || ::pread(fd, &last, 1, info.st_size - 1) != 1 ||
            ::write(fd, line.constData(), size_t(line.size())) != line.size() ||
            ::fdatasync(fd) != 0)
            state.SkipWithError("the plain append failed");
        ::close(fd);
    };
    Clock::duration issues{}, checked{}, plain{};
    int round = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!IssueWithJournal(station, Products / 2, 1))
            state.SkipWithError("the issue did not print whole");
        const Clock::time_point issued = Clock::now();
        issues += issued - start;
        // Which goes first alternates: a flush right after another may wait less or more.
        if (++round % 2 == 0) {
            const Clock::time_point before = Clock::now();
            AppendChecked();
            checked += Clock::now() - before;
        }
        const Clock::time_point before = Clock::now();
        AppendPlain();
        plain += Clock::now() - before;
        if (round % 2 == 1) {
            const Clock::time_point again = Clock::now();
            AppendChecked();
            checked += Clock::now() - again;
        }
    }
    using Us = std::chrono::duration<double, std::micro>;
    const double n = double(state.iterations());
    const Clock::duration checks = 2 * (checked - plain);
    state.counters["check_us"] = Us(checked - plain).count() / n;
    state.counters["issue_ms"] = Us(issues).count() / n / 1000;
    state.counters["ratio"] = double(issues.count()) / double((issues - checks).count());
}
BENCHMARK(BM_CheckOverIssue)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
