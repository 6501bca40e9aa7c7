#include "BusyMonth.h"
#include "Interleaved.h"
#include "dataset/CounterFloors.h"
#include "dataset/VoucherHandIn.h"
#include "dataset/VoucherKey.h"
#include "journal/Journal.h"
#include "journal/JournalFollower.h"
#include "journal/RealJournalDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// The first reading of a busy month's journal (200,000 lines), as a station makes it once
// per run of the program: the follower alone, and the two folds over it that a station
// waits for, the counters' floors (before its first change) and the counter's vouchers (when
// "Baixa de Fichas" opens). Each against the month's bytes read and split into lines.
// Target: 200 ms.
namespace {

QTemporaryDir* g_folder = nullptr;

QString MonthFile()
{
    return Journal::FileFor(g_folder->path(), BusyMonthNow.date());
}

// Back to the month of the last close and the month before at least, as the folds read.
JournalFollower::StopRule FoldsRule()
{
    return {[](JournalKind kind) { return kind == JournalKind::Fechamento; },
            CounterFloors::MonthsBack, 1};
}

void BM_FollowerFirstReading(benchmark::State& state)
{
    qsizetype events = 0;
    {
        Interleaved run(state);
        for (auto _ : state) {
            run.Step([&] {
                JournalFollower follower(RealJournalDisk::Instance(), FoldsRule(),
                                         g_folder->path());
                events = follower.Update(BusyMonthNow).events.size();
            });
            run.Floor([] { benchmark::DoNotOptimize(ReadBareLines(MonthFile())); });
        }
    }
    state.counters["lines"] = double(events);
    if (events < BusyMonthLines)
        state.SkipWithError("the month was not read whole");
}
BENCHMARK(BM_FollowerFirstReading)
    ->Apply(Interleaved::Spread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_FloorsFirstReading(benchmark::State& state)
{
    Interleaved run(state);
    for (auto _ : state) {
        run.Step([] {
            CounterFloors floors(g_folder->path());
            floors.Update(BusyMonthNow);
            benchmark::DoNotOptimize(floors.Floor(100000000));
        });
        run.Floor([] { benchmark::DoNotOptimize(ReadBareLines(MonthFile())); });
    }
}
BENCHMARK(BM_FloorsFirstReading)
    ->Apply(Interleaved::Spread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_HandInFirstReading(benchmark::State& state)
{
    const QString catalogue = QDir(g_folder->path()).filePath(QStringLiteral("Produtos.xml"));
    Interleaved run(state);
    for (auto _ : state) {
        run.Step([&] {
            VoucherHandIn counter(catalogue);
            counter.Prepare(BusyMonthNow);
        });
        run.Floor([] { benchmark::DoNotOptimize(ReadBareLines(MonthFile())); });
    }
}
BENCHMARK(BM_HandInFirstReading)
    ->Apply(Interleaved::Spread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    g_folder = &folder;
    if (!WriteBusyMonth(folder.path()))
        return 1;
    // The shop's key, as a counter that reads coded vouchers has it.
    QFile key(VoucherKey::FileFor(folder.path()));
    if (!key.open(QIODevice::WriteOnly) || key.write(QByteArray(32, '\x5A').toHex() + '\n') != 65)
        return 1;
    key.close();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
