#include "CatalogueGenerator.h"
#include "app/VoucherIssue.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "dataset/ProductCatalogue.h"
#include "print/TClassPrinter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

// N stations, each a process of its own, issue one voucher after another as fast as they can
// on one shared catalogue for a while. Each issue's wait runs from the station asking for its
// numbers to its numbers written and the lock let go; its whole time adds the print and the
// record of what came of it, under the lock again. Rounds take 1, 2, 4 and 8 stations in turn,
// so that every count sees the same machine; the medians and ranges over the rounds follow.
//
//   bench_shared_stations [SECONDS [ROUNDS [COUNTS [FOLDER]]]]   default 10 3 1,2,4,8 and
//   the system's temporary folder; a folder on tmpfs (/dev/shm) leaves the disk's flushes out.
namespace {

using Clock = std::chrono::steady_clock;
constexpr int Products = 1000;

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A station: its own settings folder, printing to a file, on the shared catalogue.
int RunStation(const QString& catalogue, const QString& home, const QString& computer, int row,
               qint64 startMs, qint64 endMs)
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    SetAppPathOverride(home);
    SetComputerNameOverride(computer);
    TClassPrinter::SetFileOpener([](const QString&) {});
    ProductCatalogue station;
    station.Open(catalogue);
    const ProductCatalogue::RowRef product = station.DataSet().RefAt(row);
    VoucherLook look;
    look.empresa = QStringLiteral("Pastelaria São João");
    std::vector<qint64> waits, issues;
    waits.reserve(100000);
    issues.reserve(100000);
    int refused = 0;
    // The first issue also reads the month's journal; it is no station's wait for the others.
    IssueProductVouchers(station, product, 1, true, look);
    while (NowMs() < startMs)
        QThread::usleep(200);
    while (NowMs() < endMs) {
        const auto asked = Clock::now();
        Clock::time_point numbered = asked;
        try {
            const IssueOutcome outcome = IssueProductVouchers(
                station, product, 1, true, look,
                [&numbered](int count, const std::function<void(int)>& printOne) {
                    numbered = Clock::now();
                    return RunVouchersHere(count, printOne);
                });
            if (outcome.error) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(outcome.error->message()));
                return 1;
            }
        } catch (const AppError&) {
            ++refused;
            continue;
        }
        const auto done = Clock::now();
        waits.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(numbered - asked).count());
        issues.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(done - asked).count());
    }
    std::printf("refused %d\n", refused);
    for (size_t i = 0; i < waits.size(); ++i)
        std::printf("%lld %lld\n", static_cast<long long>(waits[i]),
                    static_cast<long long>(issues[i]));
    return 0;
}

struct Figures
{
    double perSecond = 0;
    double meanWait = 0, longestWait = 0; // ms
    double meanIssue = 0, longestIssue = 0;
    int refused = 0;
};

Figures RunStations(const QString& self, const QTemporaryDir& dir, const QTemporaryDir& homes,
                    int count, int seconds)
{
    const QString catalogue = dir.filePath(QStringLiteral("Produtos.xml"));
    const qint64 start = NowMs() + 500 + 50 * count;
    const qint64 end = start + qint64(seconds) * 1000;
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < count; ++i) {
        const QString computer = QStringLiteral("caixa%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(self, {QStringLiteral("station"), catalogue,
                              homes.filePath(QStringLiteral("home-") + computer), computer,
                              QString::number(i * 97 % Products), QString::number(start),
                              QString::number(end)});
        stations.push_back(std::move(process));
    }
    Figures figures;
    qint64 issued = 0;
    double waitSum = 0, issueSum = 0;
    for (auto& process : stations) {
        if (!process->waitForFinished(qint64(seconds) * 1000 + 60000) || process->exitCode() != 0) {
            std::fprintf(stderr, "a station failed\n");
            std::exit(1);
        }
        const QList<QByteArray> lines = process->readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("refused ")) {
                figures.refused += line.mid(8).toInt();
                continue;
            }
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 2)
                continue;
            const double wait = fields[0].toDouble() / 1000, issue = fields[1].toDouble() / 1000;
            ++issued;
            waitSum += wait;
            issueSum += issue;
            figures.longestWait = std::max(figures.longestWait, wait);
            figures.longestIssue = std::max(figures.longestIssue, issue);
        }
    }
    figures.perSecond = double(issued) / seconds;
    figures.meanWait = issued ? waitSum / issued : 0;
    figures.meanIssue = issued ? issueSum / issued : 0;
    return figures;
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

void PrintRow(const char* name, const std::vector<double>& values, const char* unit)
{
    const Spread s = SpreadOf(values);
    std::printf("    %-26s %9.2f %s  (%.2f to %.2f)\n", name, s.median, unit, s.low, s.high);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 8 && args[1] == QLatin1String("station"))
        return RunStation(args[2], args[3], args[4], args[5].toInt(), args[6].toLongLong(),
                          args[7].toLongLong());

    const int seconds = args.size() > 1 ? std::max(1, args[1].toInt()) : 10;
    const int rounds = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    std::vector<int> counts;
    for (const QString& count : (args.size() > 3 ? args[3] : QStringLiteral("1,2,4,8")).split(u','))
        counts.push_back(std::max(1, count.toInt()));
    const int most = *std::max_element(counts.begin(), counts.end());

    QTemporaryDir dir(args.size() > 4
                          ? args[4] + QStringLiteral("/bench_shared_stations-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/bench_shared_stations-XXXXXX"));
    WriteGeneratedCatalogue(dir.filePath(QStringLiteral("Produtos.xml")), Products);
    // Each station's own files (its settings, FILE.TXT) stay out of the shared folder.
    QTemporaryDir homes;
    for (int i = 0; i < most; ++i) {
        const QString home =
            homes.filePath(QStringLiteral("home-caixa%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        QDir().mkpath(home);
        QFile ini(home + QStringLiteral("/Caixa%1.ini").arg(i + 1, 2, 10, QLatin1Char('0')));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nPrnImpressora=0\r\n");
    }

    std::vector<std::vector<Figures>> runs(counts.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t c = 0; c < counts.size(); ++c)
            runs[c].push_back(
                RunStations(app.applicationFilePath(), dir, homes, counts[c], seconds));

    std::printf("stations issuing one voucher after another for %d s on one catalogue of %d "
                "products in %s; median (range) of %d rounds\n",
                seconds, Products, qPrintable(dir.path()), rounds);
    bool met = true;
    for (size_t c = 0; c < counts.size(); ++c) {
        std::vector<double> perSecond, meanWait, longestWait, waitRatio, meanIssue, longestIssue,
            issueRatio, throughput;
        int refused = 0;
        for (size_t r = 0; r < runs[c].size(); ++r) {
            const Figures& f = runs[c][r];
            perSecond.push_back(f.perSecond);
            meanWait.push_back(f.meanWait);
            longestWait.push_back(f.longestWait);
            waitRatio.push_back(f.longestWait / f.meanWait);
            meanIssue.push_back(f.meanIssue);
            longestIssue.push_back(f.longestIssue);
            issueRatio.push_back(f.longestIssue / f.meanIssue);
            // Against one station alone in the same round.
            throughput.push_back(f.perSecond / runs[0][r].perSecond);
            refused += f.refused;
        }
        std::printf("  %d station%s\n", counts[c], counts[c] == 1 ? "" : "s");
        PrintRow("issues a second", perSecond, "  ");
        PrintRow("against the first count", throughput, "x ");
        PrintRow("mean wait", meanWait, "ms");
        PrintRow("longest wait", longestWait, "ms");
        PrintRow("longest / mean wait", waitRatio, "x ");
        PrintRow("mean issue", meanIssue, "ms");
        PrintRow("longest issue", longestIssue, "ms");
        PrintRow("longest / mean issue", issueRatio, "x ");
        std::printf("    %-26s %9d\n", "refused", refused);
        if (counts[c] >= 8)
            met = met && refused == 0 && SpreadOf(waitRatio).median <= 3;
    }
    std::printf("target with 8 stations: longest wait <= 3 x mean, none refused: %s\n",
                met ? "met" : "NOT met");
    return met ? 0 : 1;
}
