#include "CatalogueGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

// Times the program's start to its first paint with catalogues of 10,000 and 100,000 products
// against a bare Qt window, each run followed by the bare window's, so that both see the same
// machine load. Prints the medians, their ranges and the ratios. A bare window with one label
// in the program's font runs beside them: what showing any text costs, reported apart.
//
//   bench_startup [RUNS [PLATFORM [PRODUCTS]]]  default 15 offscreen, both catalogues; "xcb"
//                                      takes the display of the environment:
//                                      xvfb-run -a bench_startup 15 xcb 100000
namespace {

QString g_platform = QStringLiteral("offscreen");

double MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Run
{
    double toPaint; // from the start of the process to its first paint, as the probe tells it
    double toEnd;   // to its end: the paint, the quit right after it and the process's exit
};

Run TimeRun(const QString& program)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), g_platform);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double started = MonotonicMs();
    process.start(program, {});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(2);
    }
    const double ended = MonotonicMs();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("painted "))
            return {line.mid(8).toDouble() - started, ended - started};
    }
    std::fprintf(stderr, "%s did not say when it painted\n", qPrintable(program));
    std::exit(2);
}

struct Spread
{
    double median, low, high;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

struct Times
{
    std::vector<double> program, bare, ratio, label, labelRatio;
    void Add(double mine, double floor, double withLabel)
    {
        program.push_back(mine);
        bare.push_back(floor);
        ratio.push_back(mine / floor);
        label.push_back(withLabel);
        labelRatio.push_back(mine / withLabel);
    }
};

struct Case
{
    int products;
    double target;
    QString probe;
    Times paint, end;
};

void PrintTimes(const char* what, const Times& t, double target)
{
    const Spread p = SpreadOf(t.program), b = SpreadOf(t.bare), r = SpreadOf(t.ratio);
    std::printf("    %s: %6.1f ms (%.1f to %.1f), bare QMainWindow %6.1f ms (%.1f to %.1f)\n"
                "      ratio %.2f (%.2f to %.2f), target at most %.1f: %s\n",
                what, p.median, p.low, p.high, b.median, b.low, b.high, r.median, r.low, r.high,
                target, r.median <= target ? "met" : "MISSED");
    const Spread l = SpreadOf(t.label), lr = SpreadOf(t.labelRatio);
    std::printf(
        "      bare QMainWindow with one label %6.1f ms (%.1f to %.1f), ratio %.2f (%.2f to "
        "%.2f)\n",
        l.median, l.low, l.high, lr.median, lr.low, lr.high);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    if (argc > 2)
        g_platform = QString::fromLocal8Bit(argv[2]);
    const QString bare = QStringLiteral(BARE_PROBE);
    const QString label = QStringLiteral(LABEL_PROBE);
    QTemporaryDir dir;
    std::vector<Case> cases = {{10000, 1.5, {}, {}, {}}, {100000, 2, {}, {}, {}}};
    if (argc > 3) {
        const int only = atoi(argv[3]);
        std::erase_if(cases, [only](const Case& c) { return c.products != only; });
        if (cases.empty()) {
            std::fprintf(stderr, "PRODUCTS is 10000 or 100000\n");
            return 2;
        }
    }
    for (Case& c : cases) {
        // The program keeps its files beside itself: run a copy next to the catalogue.
        const QString folder = dir.filePath(QString::number(c.products));
        QDir().mkpath(folder);
        c.probe = folder + QStringLiteral("/fichas");
        QFile::copy(QStringLiteral(FICHAS_PROBE), c.probe);
        WriteGeneratedCatalogue(folder + QStringLiteral("/Produtos.xml"), c.products);
        TimeRun(c.probe); // warm the caches for both
    }
    TimeRun(bare);
    TimeRun(label);
    for (int i = 0; i < runs; ++i) {
        for (Case& c : cases) {
            const Run mine = TimeRun(c.probe);
            const Run floor = TimeRun(bare);
            const Run withLabel = TimeRun(label);
            c.paint.Add(mine.toPaint, floor.toPaint, withLabel.toPaint);
            c.end.Add(mine.toEnd, floor.toEnd, withLabel.toEnd);
        }
    }

    std::printf("start of the process (%s), %d runs each: median (range)\n", qPrintable(g_platform),
                runs);
    bool met = true;
    for (const Case& c : cases) {
        std::printf("  %d products\n", c.products);
        PrintTimes("to the first paint", c.paint, c.target);
        PrintTimes("to the end, quit at the paint", c.end, c.target);
        met = met && SpreadOf(c.paint.ratio).median <= c.target;
    }
    return met ? 0 : 1;
}
