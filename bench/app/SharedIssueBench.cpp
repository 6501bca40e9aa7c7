#include "BenchFolder.h"
#include "CatalogueGenerator.h"
#include "app/VoucherIssue.h"
#include "dataset/CatalogueFile.h"
#include "dataset/ProductCatalogue.h"

#include <benchmark/benchmark.h>

// One voucher issued on a catalogue that another station has just changed, so that the
// issue reads the file again under the lock, against a bare load and save of that file.
namespace {

class SharedFolder : public BenchFolder
{
public:
    explicit SharedFolder(int products)
        : BenchFolder("[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nPrnImpressora=0\r\n")
    {
        WriteGeneratedCatalogue(catalogue(), products);
    }
    QString catalogue() const { return file(QStringLiteral("Produtos.xml")); }
};

void BM_IssueOneVoucherAfterAnotherStationsChange(benchmark::State& state)
{
    const int products = int(state.range(0));
    SharedFolder folder(products);
    ProductCatalogue station;
    station.Open(folder.catalogue());
    ProductCatalogue other;
    other.Open(folder.catalogue());
    // The last product, so that following it across the fresh read costs the most.
    const ProductCatalogue::RowRef product = station.DataSet().RefAt(products - 1);
    for (auto _ : state) {
        state.PauseTiming();
        other.Reserve(other.DataSet().RefAt(0), 1);
        state.ResumeTiming();

        const ProductCatalogue::Reservation numbers = station.Reserve(product, 1);
        VoucherSeries vouchers = numbers.vouchers;
        vouchers.empresa = QStringLiteral("Pastelaria São João");
        int printed = 0;
        IssueVouchers(vouchers, {}, printed);
        if (printed != 1)
            state.SkipWithError("the voucher did not print");
    }
}
BENCHMARK(BM_IssueOneVoucherAfterAnotherStationsChange)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_BareLoadAndSave(benchmark::State& state)
{
    SharedFolder folder(int(state.range(0)));
    for (auto _ : state) {
        TProductDataSet data;
        data.Load(ReadCatalogueFile(folder.catalogue()).records);
        WriteCatalogueFile(folder.catalogue(), data.Records());
    }
}
BENCHMARK(BM_BareLoadAndSave)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
