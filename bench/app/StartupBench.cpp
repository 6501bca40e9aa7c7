#include "CatalogueGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

// Times the program's start with a catalogue of 10,000 products against a bare Qt window,
// alternating the two so that both see the same machine load. Prints medians and the ratio.
namespace {

double TimeRun(const QString& program)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir dir;
    // The program keeps its files beside itself: run a copy next to the catalogue.
    const QString probe = dir.filePath(QStringLiteral("fichas"));
    QFile::copy(QStringLiteral(FICHAS_PROBE), probe);
    WriteGeneratedCatalogue(dir.filePath(QStringLiteral("Produtos.xml")), 10000);

    QList<double> program, bare;
    TimeRun(probe); // warm the caches for both
    TimeRun(QStringLiteral(BARE_PROBE));
    for (int i = 0; i < runs; ++i) {
        program << TimeRun(probe);
        bare << TimeRun(QStringLiteral(BARE_PROBE));
    }
    const double p = Median(program), b = Median(bare);
    std::printf("start to first paint and quit, median of %d runs (offscreen)\n", runs);
    std::printf("  program with 10,000 products: %8.1f ms\n", p);
    std::printf("  bare QMainWindow:             %8.1f ms\n", b);
    std::printf("  ratio:                        %8.2f (target <= 2.5)\n", p / b);
    return p / b <= 2.5 ? 0 : 1;
}
