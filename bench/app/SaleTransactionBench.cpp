#include "BenchFolder.h"
#include "CatalogueGenerator.h"
#include "dataset/ProductCatalogue.h"

#include <QVector>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

// What a sale's one transaction costs against one issue's: the numbers of five items, the
// sale's line and their five reservations in one lock, one fresh look, one journal append and
// flush and one catalogue write, against the numbers of one product. Interleaved sale by
// issue on one station and one folder, which goes first alternating, so that whatever else
// the machine and its disk do weighs on both alike. "ratio" is the sales' time over the
// issues' (target: at most 1.3); "median", "least" and "most" are of each pair's ratio.
namespace {

constexpr int Products = 200; // a large snack bar's catalogue
constexpr int Items = 5;

ProductCatalogue::SaleLine LineOf(ProductCatalogue& station, int row)
{
    TProductDataSet& data = station.DataSet();
    data.SetRecNo(row);
    return {data.RefAt(row), 1, data.AsCurrency(ProductField::Preco)};
}

void BM_SaleOverIssue(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    BenchFolder folder("[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nPrnImpressora=0\r\n");
    const QString file = folder.file(QStringLiteral("Produtos.xml"));
    WriteGeneratedCatalogue(file, Products);
    ProductCatalogue station;
    station.Open(file);
    QVector<ProductCatalogue::SaleLine> lines;
    for (int i = 0; i < Items; ++i)
        lines << LineOf(station, Products / 2 + i);
    JournalEvent::Payment paid;
    paid.cash = paid.handed = 100000;
    const ProductCatalogue::RowRef single = station.DataSet().RefAt(Products / 3);
    // The month's journal and the sale's number are read once before, as in a day's run.
    station.ReserveSale(lines, paid, QStringLiteral("Pastelaria São João"), QStringLiteral("5"));

    Clock::duration sales{}, issues{};
    QVector<double> ratios;
    bool saleFirst = true;
    for (auto _ : state) {
        Clock::duration sale{}, issue{};
        const auto timeSale = [&] {
            const Clock::time_point start = Clock::now();
            station.ReserveSale(lines, paid, QStringLiteral("Pastelaria São João"),
                                QStringLiteral("5 itens"));
            sale = Clock::now() - start;
        };
        const auto timeIssue = [&] {
            const Clock::time_point start = Clock::now();
            station.Reserve(single, 1);
            issue = Clock::now() - start;
        };
        if (saleFirst) {
            timeSale();
            timeIssue();
        } else {
            timeIssue();
            timeSale();
        }
        saleFirst = !saleFirst;
        sales += sale;
        issues += issue;
        ratios << double(sale.count()) / double(issue.count());
    }
    std::sort(ratios.begin(), ratios.end());
    using Ms = std::chrono::duration<double, std::milli>;
    const double n = double(state.iterations());
    state.counters["ratio"] = double(sales.count()) / double(issues.count());
    state.counters["median"] = ratios[ratios.size() / 2];
    state.counters["least"] = ratios.first();
    state.counters["most"] = ratios.last();
    state.counters["sale_ms"] = Ms(sales).count() / n;
    state.counters["issue_ms"] = Ms(issues).count() / n;
}
BENCHMARK(BM_SaleOverIssue)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
