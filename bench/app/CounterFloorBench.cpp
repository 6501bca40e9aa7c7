#include "BenchFolder.h"
#include "CatalogueGenerator.h"
#include "app/VoucherIssue.h"
#include "common/Clock.h"
#include "dataset/CounterFloors.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"

#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <chrono>

// What the journal's floor under every counter adds to an issue late in a busy month: the
// month's journal holds 200,000 lines, read once when the station first needs it and then
// only by its new tail. Against the same issue with the floor off, as issues ran before.
namespace {

constexpr int Products = 200;
constexpr int MonthLines = 200000;

class MonthFolder : public BenchFolder
{
public:
    MonthFolder() : BenchFolder("[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nPrnImpressora=0\r\n")
    {
        WriteGeneratedCatalogue(file(QStringLiteral("Produtos.xml")), Products);
        // Other products' reservations and sales, as four stations wrote them this month.
        QByteArray bytes = "\xEF\xBB\xBF" + Journal::Header();
        JournalChain chain;
        JournalEvent e;
        e.when = ClockNow();
        e.product.hasId = true;
        e.product.produto = QStringLiteral("Produto nº 7 – pão de queijo");
        e.product.precoCurrency = 65000;
        e.count = 2;
        for (int i = 0; i < MonthLines; ++i) {
            e.station = QStringLiteral("CAIXA0%1").arg(1 + i % 4);
            e.kind = i % 2 ? JournalKind::Impresso : JournalKind::Reserva;
            e.product.id = 900000000 + (i / 2) % 40;
            e.first = 1 + i;
            e.last = 2 + i;
            bytes += Journal::Line(e, chain);
        }
        QFile month(Journal::FileFor(QFileInfo(file(QStringLiteral("Produtos.xml"))).absolutePath(),
                                     ClockNow().date()));
        if (!month.open(QIODevice::WriteOnly) || month.write(bytes) != bytes.size())
            qFatal("the month's journal could not be written");
    }
};

bool Issue(ProductCatalogue& station, bool floorOn)
{
    CounterFloors::SetOffForBenchmark(!floorOn);
    const IssueOutcome outcome =
        IssueProductVouchers(station, station.DataSet().RefAt(Products / 2), 1, true,
                             {QStringLiteral("Pastelaria São João"), false, {}});
    CounterFloors::SetOffForBenchmark(false);
    return outcome.printed == 1 && !outcome.error;
}

// Both interleaved issue by issue on one folder: "ratio" is the issue with the floor over
// the issue without it.
void BM_FloorOverNoFloor(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    MonthFolder folder;
    ProductCatalogue station;
    station.Open(folder.file(QStringLiteral("Produtos.xml")));
    station.Synchronize(); // the month's first read, once per run of the program
    Clock::duration withFloor{}, without{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const bool whole = Issue(station, true);
        const Clock::time_point middle = Clock::now();
        const bool bareWhole = Issue(station, false);
        withFloor += middle - start;
        without += Clock::now() - middle;
        if (!whole || !bareWhole)
            state.SkipWithError("an issue did not print whole");
    }
    state.counters["ratio"] = double(withFloor.count()) / double(without.count());
}
BENCHMARK(BM_FloorOverNoFloor)->Unit(benchmark::kMillisecond)->MinTime(3);

// The first read of the month's floors, as a station's first change after it starts.
void BM_FloorFirstRead(benchmark::State& state)
{
    MonthFolder folder;
    for (auto _ : state) {
        CounterFloors floors(QFileInfo(folder.file(QStringLiteral("Produtos.xml"))).absolutePath());
        floors.Update(ClockNow());
        benchmark::DoNotOptimize(floors.Floor(900000001));
    }
}
BENCHMARK(BM_FloorFirstRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
