#include "CatalogueGenerator.h"
#include "common/AtomicFile.h"
#include "journal/Journal.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

// Where the flushes of a reservation go. Its journal line flushed on its own before the
// catalogue is replaced, as the store does it, against the line written first and flushed
// only after the catalogue's new file is, just before the rename, so that the file system
// may commit both at once and the line is still on disk before the numbers count as taken.
// The catalogue's replacement alone and a flushed append alone are the parts.
namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

JournalEvent Reservation()
{
    JournalEvent event;
    event.when = QDateTime(QDate(2026, 12, 16), QTime(18, 40, 5));
    event.station = QStringLiteral("CAIXA01");
    event.kind = JournalKind::Reserva;
    event.product.hasId = true;
    event.product.id = 100000100;
    event.product.produto = QStringLiteral("Pastel de queijo");
    event.product.precoCurrency = 65000;
    event.first = 42;
    event.last = 44;
    event.count = 3;
    return event;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

bool AppendUnflushed(int fd, const QByteArray& line)
{
    return ::write(fd, line.constData(), size_t(line.size())) == line.size();
}

void BM_ReservationFlushes(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("Produtos.xml"));
    WriteGeneratedCatalogue(catalogue, int(state.range(0)));
    const QByteArray bytes = ReadAll(catalogue);
    const QString journal = dir.filePath(QStringLiteral("Movimento-2026-12.csv"));
    const JournalEvent event = Reservation();
    JournalChain chain;
    const QByteArray line = Journal::Line(event, chain);
    Journal::Append(journal, {event});
    const int fd = ::open(QFile::encodeName(journal).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);

    Clock::duration now{}, together{}, replace{}, append{};
    for (auto _ : state) {
        bool ok = true;
        try {
            // As the store does it now.
            Clock::time_point start = Clock::now();
            Journal::Append(journal, {event});
            WriteFileAtomically(catalogue, bytes);
            now += Clock::now() - start;

            // The line's flush between the catalogue's own and its rename.
            start = Clock::now();
            ok = AppendUnflushed(fd, line);
            WriteFileAtomically(catalogue, bytes, [fd] {
                if (::fdatasync(fd) != 0)
                    throw AppError(QStringLiteral("fdatasync"));
            });
            together += Clock::now() - start;

            start = Clock::now();
            WriteFileAtomically(catalogue, bytes);
            replace += Clock::now() - start;

            start = Clock::now();
            Journal::Append(journal, {event});
            append += Clock::now() - start;
        } catch (const AppError&) {
            ok = false;
        }
        if (!ok) {
            state.SkipWithError("a write failed");
            break;
        }
    }
    ::close(fd);
    const double n = double(state.iterations());
    state.counters["now_ms"] = Ms(now).count() / n;
    state.counters["together_ms"] = Ms(together).count() / n;
    state.counters["replace_ms"] = Ms(replace).count() / n;
    state.counters["append_ms"] = Ms(append).count() / n;
}
BENCHMARK(BM_ReservationFlushes)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
