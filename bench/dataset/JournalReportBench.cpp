#include "BusyMonth.h"
#include "Interleaved.h"
#include "dataset/CashierPeriod.h"
#include "journal/Journal.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// The cashier's report at the end of a busy month: a journal of 200,000 lines, read and
// made into periods, as the report window does when it opens.
namespace {

QTemporaryDir* g_folder = nullptr;
const QDateTime Now = BusyMonthNow;

void BM_ReadMonth(benchmark::State& state)
{
    const QString path = Journal::FileFor(g_folder->path(), Now.date());
    qsizetype events = 0;
    for (auto _ : state)
        events = Journal::Read(path).size();
    state.counters["lines"] = double(events);
}
BENCHMARK(BM_ReadMonth)->Unit(benchmark::kMillisecond);

void BM_PeriodsOfMonth(benchmark::State& state)
{
    // Read ahead of the loop, so that only the building of the periods is timed.
    const QVector<JournalEvent> events =
        Journal::Read(Journal::FileFor(g_folder->path(), Now.date()));
    for (auto _ : state)
        benchmark::DoNotOptimize(CashierPeriods::FromEvents(events, Now));
}
BENCHMARK(BM_PeriodsOfMonth)->Unit(benchmark::kMillisecond);

// The open period's report as the window makes it: the journal read from the month's last two
// closes on and the periods built. Against the month's bytes read and split into lines.
// Target: 30 ms.
void BM_CurrentPeriod(benchmark::State& state)
{
    const QString path = Journal::FileFor(g_folder->path(), Now.date());
    CashierPeriod period;
    {
        Interleaved run(state);
        for (auto _ : state) {
            run.Step([&] { period = CashierPeriods::Current(g_folder->path(), Now); });
            run.Floor([&] { benchmark::DoNotOptimize(ReadBareLines(path)); });
        }
    }
    state.counters["vouchers"] = double(period.vouchers);
    if (period.vouchers == 0 || period.closed)
        state.SkipWithError("the open period has no sales");
}
BENCHMARK(BM_CurrentPeriod)->Apply(Interleaved::Spread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    g_folder = &folder;
    if (!WriteBusyMonth(folder.path()))
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
