#include "app/VoucherIssue.h"
#include "common/AppInfo.h"
#include "print/TClassPrinter.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Issues vouchers of one product exactly as the main window does once the dialogs are
// answered: the real document builder and printer driver, to the saved destination FILE.
namespace {

class BenchDir
{
public:
    BenchDir()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        SetAppPathOverride(m_dir.path());
        SetComputerNameOverride(QStringLiteral("caixa01"));
        QFile ini(m_dir.filePath(QStringLiteral("Caixa01.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nPrnImpressora=0\r\nImprPreco=Sim\r\n");
        ini.close();
        TClassPrinter::SetFileOpener([](const QString&) {});
    }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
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
