#include "dataset/VoucherCode.h"
#include "dataset/VoucherHandIn.h"
#include "dataset/VoucherKey.h"
#include "journal/Journal.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

// A voucher handed in at the counter at the end of a busy month: a journal of 200,000 lines
// of four stations' issues and the counter's hand-ins. The counter read the month when its
// window opened; each scan takes the lock, reads what was appended since, and records the
// voucher.
namespace {

constexpr int Lines = 200000;
constexpr int ProductCount = 40;
const QDateTime Now(QDate(2026, 12, 31), QTime(20, 0));

struct Month
{
    QTemporaryDir folder;
    QStringList codes; // every printed voucher's, in a drawn order
    QString catalogue;
};

Month* g_month = nullptr;

Month& TheMonth()
{
    if (g_month)
        return *g_month;
    g_month = new Month;
    g_month->catalogue = g_month->folder.filePath(QStringLiteral("Produtos.xml"));
    const QByteArray key(32, '\x5A');
    QFile keyFile(VoucherKey::FileFor(g_month->folder.path()));
    if (!keyFile.open(QIODevice::WriteOnly) || keyFile.write(key.toHex() + '\n') != 65)
        std::abort();
    keyFile.close();
    std::mt19937 draw(20261231);
    QVector<qint64> counters(ProductCount, 0);
    QByteArray bytes = "\xEF\xBB\xBF" + Journal::Header();
    JournalChain chain;
    int lines = 0;
    QDateTime when(QDate(2026, 12, 1), QTime(8, 0));
    while (lines < Lines - 2) {
        const int p = int(draw() % ProductCount);
        const int count = 1 + int(draw() % 4);
        JournalEvent e;
        e.when = when;
        e.station = QStringLiteral("CAIXA%1").arg(1 + draw() % 4);
        e.kind = JournalKind::Reserva;
        e.product.hasId = true;
        e.product.id = 100000000 + p * 100;
        e.product.produto = QStringLiteral("Produto nº %1").arg(p);
        e.product.precoCurrency = 5000 + (p % 12) * 2500;
        e.first = counters[p] + 1;
        e.last = counters[p] + count;
        e.count = count;
        bytes += Journal::Line(e, chain);
        const qint64 issue = chain.lastSequence;
        e.kind = JournalKind::Impresso;
        bytes += Journal::Line(e, chain);
        lines += 2;
        for (int position = 1; position <= count; ++position)
            g_month->codes << VoucherCode::Make(key, issue, position, e.product.id,
                                                e.first + position - 1)
                                  .Digits();
        counters[p] += count;
        when = when.addSecs(12);
    }
    std::shuffle(g_month->codes.begin(), g_month->codes.end(), draw);
    QFile file(Journal::FileFor(g_month->folder.path(), Now.date()));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    return *g_month;
}

// A scan of a voucher not handed in before, answered and recorded.
void BM_HandIn(benchmark::State& state)
{
    Month& month = TheMonth();
    VoucherHandIn counter(month.catalogue);
    counter.Prepare(Now);
    qsizetype next = 0;
    for (auto _ : state) {
        const HandInAnswer answer =
            counter.HandIn(month.codes[next++ % month.codes.size()], Now, QStringLiteral("BALCAO"));
        if (answer.verdict != HandInAnswer::Verdict::Valid &&
            answer.verdict != HandInAnswer::Verdict::AlreadyReceived)
            state.SkipWithError("not a valid voucher");
    }
}
BENCHMARK(BM_HandIn)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same voucher again: refused with when and where.
void BM_HandInAgain(benchmark::State& state)
{
    Month& month = TheMonth();
    VoucherHandIn counter(month.catalogue);
    counter.Prepare(Now);
    counter.HandIn(month.codes.first(), Now, QStringLiteral("BALCAO"));
    for (auto _ : state) {
        const HandInAnswer answer =
            counter.HandIn(month.codes.first(), Now, QStringLiteral("BALCAO"));
        if (answer.verdict != HandInAnswer::Verdict::AlreadyReceived)
            state.SkipWithError("accepted twice");
    }
}
BENCHMARK(BM_HandInAgain)->Unit(benchmark::kMillisecond)->Iterations(200);

// The first reading of the month, once when the window opens.
void BM_FirstReading(benchmark::State& state)
{
    Month& month = TheMonth();
    for (auto _ : state) {
        VoucherHandIn counter(month.catalogue);
        counter.Prepare(Now);
    }
}
BENCHMARK(BM_FirstReading)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
