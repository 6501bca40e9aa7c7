#include "CatalogueGenerator.h"
#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "dataset/CatalogueFile.h"
#include "dataset/TProductDataSet.h"
#include "dataset/TProductPacketReader.h"
#include "dataset/TProductPacketWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int Products = 100000;
QString g_path;
// The same catalogue as a hand or another tool leaves it: one row a line, indented, with
// Windows line ends.
QString g_handPath;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The bytes are Windows-1252 without an encoding declaration, so a reader left to itself
// would take them as UTF-8 and stop at the first accent; Latin-1 is the cheapest decoding
// that lets it read to the end.
void BareXmlPass(benchmark::State& state)
{
    for (auto _ : state) {
        QXmlStreamReader xml(QString::fromLatin1(ReadAll(g_path)));
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            state.SkipWithError("the bare pass stopped early");
    }
}
BENCHMARK(BareXmlPass)->Unit(benchmark::kMillisecond);

void Load(benchmark::State& state)
{
    for (auto _ : state) {
        TProductDataSet set;
        set.Load(ReadCatalogueFile(g_path).records);
        if (set.RecordCount() != Products)
            state.SkipWithError("wrong record count");
    }
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

void BareXmlPassHandWritten(benchmark::State& state)
{
    for (auto _ : state) {
        QXmlStreamReader xml(QString::fromLatin1(ReadAll(g_handPath)));
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            state.SkipWithError("the bare pass stopped early");
    }
}
BENCHMARK(BareXmlPassHandWritten)->Unit(benchmark::kMillisecond);

void LoadHandWritten(benchmark::State& state)
{
    for (auto _ : state) {
        TProductDataSet set;
        set.Load(ReadCatalogueFile(g_handPath).records);
        if (set.RecordCount() != Products)
            state.SkipWithError("wrong record count");
    }
}
BENCHMARK(LoadHandWritten)->Unit(benchmark::kMillisecond);

void BareSaveFile(benchmark::State& state)
{
    const QByteArray bytes = ReadAll(g_path);
    const QString target = g_path + QStringLiteral(".bare");
    for (auto _ : state) {
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            state.SkipWithError("QSaveFile failed");
    }
}
BENCHMARK(BareSaveFile)->Unit(benchmark::kMillisecond);

void Save(benchmark::State& state)
{
    TProductDataSet set;
    set.Load(ReadCatalogueFile(g_path).records);
    for (auto _ : state)
        WriteCatalogueFile(g_path, set.Records());
}
BENCHMARK(Save)->Unit(benchmark::kMillisecond);

// The parts of a save: building the bytes, and the atomic replacement with its flushes.
void BuildPacket(benchmark::State& state)
{
    TProductDataSet set;
    set.Load(ReadCatalogueFile(g_path).records);
    for (auto _ : state)
        benchmark::DoNotOptimize(TProductPacketWriter::Write(set.Records()));
}
BENCHMARK(BuildPacket)->Unit(benchmark::kMillisecond);

void AtomicWrite(benchmark::State& state)
{
    const QByteArray bytes = ReadAll(g_path);
    const QString target = g_path + QStringLiteral(".atomic");
    for (auto _ : state) {
        try {
            WriteFileAtomically(target, bytes);
        } catch (const AppError&) {
            state.SkipWithError("atomic write failed");
            break;
        }
    }
}
BENCHMARK(AtomicWrite)->Unit(benchmark::kMillisecond);

// A row of 300,000 attributes (3.4 MB) took the XML reader minutes; it must be refused at once.
void RefuseHugeRow(benchmark::State& state)
{
    QByteArray row = "<ROW";
    for (int i = 0; i < 300000; ++i)
        row += " A" + QByteArray::number(i) + "=\"\"";
    row += "/>";
    QByteArray packet = TProductPacketWriter::Write({});
    packet.insert(packet.indexOf("</ROWDATA>"), row);
    state.counters["bytes"] = double(packet.size());
    for (auto _ : state) {
        try {
            TProductPacketReader::Read(packet, g_path);
            state.SkipWithError("the row was accepted");
        } catch (const AppError&) {
        }
    }
}
BENCHMARK(RefuseHugeRow)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean time so that the ratios come from one run; with
// --benchmark_repetitions, the median of the repetitions, which one slow run on a shared
// machine does not move.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::pair times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            const QString name = QString::fromStdString(run.run_name.str());
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                m_last[name] = times;
                m_each[name].push_back(times.first);
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[name] = times;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::pair<double, double> Times(const char* name) const // real, CPU
    {
        return m_median.value(name, m_last.value(name));
    }

    // The lowest and highest real time of the repetitions.
    std::pair<double, double> Range(const char* name) const
    {
        const std::vector<double> each = m_each.value(name);
        if (each.empty())
            return {0, 0};
        const auto [low, high] = std::minmax_element(each.begin(), each.end());
        return {*low, *high};
    }

private:
    QMap<QString, std::pair<double, double>> m_last, m_median;
    QMap<QString, std::vector<double>> m_each;
};

void PrintRatio(const RatioReporter& reporter, const char* what, const char* mine, const char* bare,
                double target)
{
    // On a shared machine the CPU time is the steadier figure; both are shown.
    const auto [mineReal, mineCpu] = reporter.Times(mine);
    const auto [bareReal, bareCpu] = reporter.Times(bare);
    const double ratio = mineReal / bareReal;
    const auto [mineLow, mineHigh] = reporter.Range(mine);
    const auto [bareLow, bareHigh] = reporter.Range(bare);
    std::printf("%s: %.2f times the bare time (CPU time %.2f times; target at most %g): %s\n"
                "  %.1f ms (%.1f to %.1f) against %.1f ms (%.1f to %.1f)\n",
                what, ratio, mineCpu / bareCpu, target, ratio <= target ? "met" : "MISSED",
                mineReal, mineLow, mineHigh, bareReal, bareLow, bareHigh);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_path = dir.filePath(QStringLiteral("Produtos.xml"));
    WriteGeneratedCatalogue(g_path, Products);
    std::printf("catalogue of %d products, %lld bytes\n", Products,
                qlonglong(QFile(g_path).size()));
    g_handPath = dir.filePath(QStringLiteral("Produtos-a-mao.xml"));
    {
        QFile hand(g_handPath);
        if (!hand.open(QIODevice::WriteOnly) ||
            hand.write(ReadAll(g_path).replace("><", ">\r\n  <") + "\r\n") < 0)
            qFatal("cannot write %s", qPrintable(g_handPath));
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatio(reporter, "load", "Load", "BareXmlPass", 2);
    PrintRatio(reporter, "load, one row a line", "LoadHandWritten", "BareXmlPassHandWritten", 1.3);
    // The bare write waits for the disk too: QSaveFile's commit syncs the file's data before
    // renaming it over the last one. What it leaves out is making the bytes and the
    // folder's flush.
    PrintRatio(reporter, "save", "Save", "BareSaveFile", 1.6);
    return 0;
}
