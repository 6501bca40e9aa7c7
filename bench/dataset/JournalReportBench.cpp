#include "dataset/CashierPeriod.h"
#include "journal/Journal.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

// The cashier's report at the end of a busy month: a journal of 200,000 lines, read and
// made into periods, as the report window does when it opens.
namespace {

constexpr int Lines = 200000;
constexpr int Stations = 4;
constexpr int ProductCount = 40;
const QDateTime Now(QDate(2026, 12, 31), QTime(20, 0));

QTemporaryDir* g_folder = nullptr;

struct Product
{
    qint32 id = 0;
    QString produto;
    qint64 preco = 0;
    qint64 counter = 0;
};

// One issue whose outcome a station has still to write.
struct Pending
{
    int product = -1;
    qint64 first = 0;
    qint32 count = 0;
};

// A month as four stations write it: each issue's reservation and, a few other stations'
// lines later, its outcome; mostly printed, some cancelled, some stopped part-way with the
// rest given back when nobody took numbers since; now and then a second copy; three counter
// resets in the month, and a close at the end of every day but today.
QByteArray GenerateMonth()
{
    std::mt19937 draw(20261231);
    QVector<Product> products;
    for (int i = 0; i < ProductCount; ++i)
        products.append({100000000 + i * 100,
                         QStringLiteral("Produto nº %1 – pão de queijo").arg(i),
                         qint64(5000 + (i % 12) * 2500), 0});
    QVector<Pending> pending(Stations);
    QByteArray bytes = "\xEF\xBB\xBF" + Journal::Header();
    JournalChain chain;
    int lines = 0;
    const auto write = [&](const JournalEvent& e) {
        bytes += Journal::Line(e, chain);
        ++lines;
    };
    const auto event = [&](const QDateTime& when, int station, JournalKind kind, int p) {
        JournalEvent e;
        e.when = when;
        e.station = QStringLiteral("CAIXA%1").arg(station + 1, 2, 10, QLatin1Char('0'));
        e.kind = kind;
        if (p >= 0) {
            e.product.hasId = true;
            e.product.id = products[p].id;
            e.product.produto = products[p].produto;
            e.product.precoCurrency = products[p].preco;
        }
        return e;
    };
    const auto outcome = [&](const QDateTime& when, int station) {
        Pending& issue = pending[station];
        Product& product = products[issue.product];
        const qint64 last = issue.first + issue.count - 1;
        const unsigned roll = draw() % 100;
        int printed = issue.count;
        if (roll < 3)
            printed = 0;
        else if (roll < 6)
            printed = int(draw() % unsigned(issue.count));
        if (printed > 0) {
            JournalEvent e = event(when, station, JournalKind::Impresso, issue.product);
            e.first = issue.first;
            e.last = issue.first + printed - 1;
            e.count = printed;
            e.detail = QStringLiteral("%1 de %2").arg(printed).arg(issue.count);
            e.empresa = QStringLiteral("Pastelaria São João");
            write(e);
        }
        if (printed < issue.count) {
            const bool cancelled = roll < 3;
            // The voucher that had begun keeps its number.
            const qint64 back = issue.first + printed + 1;
            if (!cancelled && back <= last && product.counter == last) {
                JournalEvent e = event(when, station, JournalKind::Devolvido, issue.product);
                e.first = back;
                e.last = last;
                e.count = qint32(last - back + 1);
                write(e);
                product.counter = back - 1;
            }
            JournalEvent e =
                event(when, station, cancelled ? JournalKind::Cancelado : JournalKind::Falha,
                      issue.product);
            e.first = issue.first + printed;
            e.last = last;
            e.count = qint32(last - e.first + 1);
            e.detail = cancelled ? QString() : QStringLiteral("Erro ao imprimir: conexão perdida");
            write(e);
        }
        issue.product = -1;
    };
    const auto resetAll = [&](const QDateTime& when, int station, JournalKind kind) {
        for (int s = 0; s < Stations; ++s)
            if (pending[s].product >= 0)
                outcome(when, s);
        for (int p = 0; p < ProductCount; ++p) {
            JournalEvent e = event(when, station, kind, p);
            e.last = products[p].counter;
            write(e);
            products[p].counter = 0;
        }
    };

    const int days = Now.date().day();
    const int perDay = Lines / days;
    for (int day = 1; day <= days; ++day) {
        const QDate date(Now.date().year(), Now.date().month(), day);
        const int dayEnd = day == days ? Lines : lines + perDay;
        const int resetAt = day % 10 == 5 ? lines + perDay / 2 : -1;
        bool reset = false;
        int step = 0;
        while (lines < dayEnd - (day == days ? 0 : ProductCount + Stations * 2)) {
            const QDateTime when(date, QTime(8, 0).addSecs(step++ * 12 * 3600 / perDay));
            const int station = int(draw() % Stations);
            if (resetAt >= 0 && lines >= resetAt && !reset) {
                resetAll(when, station, JournalKind::Zerado);
                reset = true;
            } else if (pending[station].product >= 0) {
                outcome(when, station);
            } else if (draw() % 200 == 0) {
                const int p = int(draw() % ProductCount);
                JournalEvent e = event(when, station, JournalKind::Reimpressao, p);
                e.first = e.last = qMax<qint64>(products[p].counter, 1);
                e.count = 1;
                write(e);
            } else {
                const int p = int(draw() % ProductCount);
                const qint32 count = qint32(1 + (draw() % 10 == 0 ? draw() % 5 : 0));
                JournalEvent e = event(when, station, JournalKind::Reserva, p);
                e.first = products[p].counter + 1;
                e.last = products[p].counter + count;
                e.count = count;
                write(e);
                products[p].counter += count;
                pending[station] = {p, e.first, count};
            }
        }
        if (day < days)
            resetAll(QDateTime(date, QTime(22, 30)), 0, JournalKind::Fechamento);
    }
    return bytes;
}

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
    const QVector<JournalEvent> events =
        Journal::Read(Journal::FileFor(g_folder->path(), Now.date()));
    for (auto _ : state)
        benchmark::DoNotOptimize(CashierPeriods::FromEvents(events, Now));
}
BENCHMARK(BM_PeriodsOfMonth)->Unit(benchmark::kMillisecond);

// The open period's report as the window makes it: the journal read and every period built.
// Target: 0.3 s.
void BM_CurrentPeriod(benchmark::State& state)
{
    CashierPeriod period;
    for (auto _ : state)
        period = CashierPeriods::Current(g_folder->path(), Now);
    state.counters["vouchers"] = double(period.vouchers);
    if (period.vouchers == 0 || period.closed)
        state.SkipWithError("the open period has no sales");
}
BENCHMARK(BM_CurrentPeriod)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    g_folder = &folder;
    QFile month(Journal::FileFor(folder.path(), Now.date()));
    if (!month.open(QIODevice::WriteOnly) || month.write(GenerateMonth()) < 0)
        return 1;
    month.close();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
