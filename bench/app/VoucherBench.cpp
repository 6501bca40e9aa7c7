#include "BenchFolder.h"
#include "VoucherJob.h"
#include "app/VoucherIssue.h"
#include "settings/Settings.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>

// Issues vouchers of one product exactly as the main window does once the dialogs are
// answered: the real document builder and printer driver, to the saved destination FILE.
namespace {

// Vouchers of one product to the saved destination FILE, with the price.
class BenchDir : public BenchFolder
{
public:
    BenchDir()
        : BenchFolder(
              "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nPrnImpressora=0\r\nImprPreco=Sim\r\n")
    {}
};

// The bytes of one voucher as the driver writes them.
QByteArray OneVoucher(const BenchDir& dir)
{
    int printed = 0;
    IssueVouchers(VoucherJob(1), WithPrice, printed);
    QFile file(dir.file(QStringLiteral("FILE.TXT")));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The driver's first print on a station writes its defaults to the settings file, a dozen
// atomic replacements, once in the station's life: not part of what a voucher costs.
void FirstUse(const BenchDir& dir)
{
    OneVoucher(dir);
}

void BM_IssueVouchersToFile(benchmark::State& state)
{
    BenchDir dir;
    FirstUse(dir);
    const int n = int(state.range(0));
    const quint64 loadsBefore = ConfigFileLoads();
    for (auto _ : state) {
        int printed = 0;
        IssueVouchers(VoucherJob(n), WithPrice, printed);
        if (printed != n)
            state.SkipWithError("not every voucher printed");
    }
    state.SetItemsProcessed(state.iterations() * n);
    // Each voucher reads some twenty settings; the unchanged file is not read again.
    state.counters["settings_file_loads_per_voucher"] =
        double(ConfigFileLoads() - loadsBefore) / double(state.iterations() * n);
}
BENCHMARK(BM_IssueVouchersToFile)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same vouchers with the settings looked at once per voucher: each voucher a print of
// its own inside a SettingsReadScope, as the print could open one. Numbers read 001/001.
void BM_IssueVouchersOneSettingsLookEach(benchmark::State& state)
{
    BenchDir dir;
    FirstUse(dir);
    const int n = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            const SettingsReadScope voucher;
            int printed = 0;
            IssueVouchers(VoucherJob(1), WithPrice, printed);
            if (printed != 1)
                state.SkipWithError("not every voucher printed");
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IssueVouchersOneSettingsLookEach)->Arg(1000)->Unit(benchmark::kMillisecond);

// The bytes of the same n vouchers written through one buffered QFile.
void BM_SameBytesOneQFile(benchmark::State& state)
{
    BenchDir dir;
    const int n = int(state.range(0));
    const QByteArray voucher = OneVoucher(dir);
    for (auto _ : state) {
        QFile out(dir.file(QStringLiteral("same.txt")));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int i = 0; i < n; ++i)
            out.write(voucher);
        out.close();
    }
    state.SetBytesProcessed(state.iterations() * n * voucher.size());
}
BENCHMARK(BM_SameBytesOneQFile)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same bytes with the file opened, emptied and closed per voucher, as a print does.
void BM_SameBytesQFilePerVoucher(benchmark::State& state)
{
    BenchDir dir;
    const int n = int(state.range(0));
    const QByteArray voucher = OneVoucher(dir);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            QFile out(dir.file(QStringLiteral("same.txt")));
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(voucher);
            out.close();
        }
    }
}
BENCHMARK(BM_SameBytesQFilePerVoucher)->Arg(1000)->Unit(benchmark::kMillisecond);

// BM_IssueVouchersToFile and BM_SameBytesQFilePerVoucher interleaved in blocks, so that
// whatever else the machine does weighs on both alike: "ratio" is the vouchers' time over
// the floor's.
void BM_VouchersOverFloor(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int Block = 50;
    BenchDir dir;
    FirstUse(dir);
    const int n = int(state.range(0));
    const QByteArray voucher = OneVoucher(dir);
    Clock::duration vouchers{}, floor{};
    for (auto _ : state) {
        for (int done = 0; done < n; done += Block) {
            const Clock::time_point start = Clock::now();
            int printed = 0;
            IssueVouchers(VoucherJob(Block), WithPrice, printed);
            const Clock::time_point printedAll = Clock::now();
            for (int i = 0; i < Block; ++i) {
                QFile out(dir.file(QStringLiteral("same.txt")));
                out.open(QIODevice::WriteOnly | QIODevice::Truncate);
                out.write(voucher);
                out.close();
            }
            vouchers += printedAll - start;
            floor += Clock::now() - printedAll;
            if (printed != Block)
                state.SkipWithError("not every voucher printed");
        }
    }
    state.counters["ratio"] = double(vouchers.count()) / double(floor.count());
}
BENCHMARK(BM_VouchersOverFloor)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

// --write-voucher=PATH writes the bytes of one voucher to PATH and runs nothing else, so
// that the peer comparison (bench/peer) prints the very same text.
int main(int argc, char** argv)
{
    const QByteArray option = "--write-voucher=";
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (!arg.startsWith(option))
            continue;
        BenchDir dir;
        QFile out(QString::fromLocal8Bit(arg.mid(option.size())));
        return out.open(QIODevice::WriteOnly) && out.write(OneVoucher(dir)) >= 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
