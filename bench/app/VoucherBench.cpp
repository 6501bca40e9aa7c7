#include "BenchFolder.h"
#include "app/VoucherIssue.h"

#include <QFile>
#include <benchmark/benchmark.h>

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

VoucherJob Job(int quantity)
{
    VoucherJob job;
    job.produto = QStringLiteral("Pastel de Queijo com Açaí");
    job.precoCurrency = 65000;
    job.firstNumber = 42;
    job.quantity = quantity;
    job.empresa = QStringLiteral("Pastelaria São João");
    job.imprPreco = true;
    return job;
}

// The bytes of one voucher as the driver writes them.
QByteArray OneVoucher(const BenchDir& dir)
{
    int printed = 0;
    IssueVouchers(Job(1), printed);
    QFile file(dir.file(QStringLiteral("FILE.TXT")));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void BM_IssueVouchersToFile(benchmark::State& state)
{
    BenchDir dir;
    const int n = int(state.range(0));
    for (auto _ : state) {
        int printed = 0;
        IssueVouchers(Job(n), printed);
        if (printed != n)
            state.SkipWithError("not every voucher printed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IssueVouchersToFile)->Arg(1000)->Unit(benchmark::kMillisecond);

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

} // namespace

BENCHMARK_MAIN();
