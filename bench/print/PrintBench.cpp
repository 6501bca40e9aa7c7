/*
 * Times 100,000 lines sent through TClassPrinter to its FILE port, with a plain QFile write of
 * ready-converted lines as the baseline. Both benchmarks build their lines before the timed loop.
 * Each first makes a BenchDir, so that the folder, computer name and settings overrides are in
 * place before a printer is constructed. Every timed pass opens, fills and closes its output anew,
 * so that cost is in both figures.
 */
#include "common/AppInfo.h"
#include "common/CodePage.h"
#include "print/TClassPrinter.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 100000;

// A voucher-like line of 40 characters with accents, so that the code-page conversion
// does real work.
QString Line(int i)
{
    return QStringLiteral("VALE N°: %1 - PÃO DE QUEIJO ÇÁ   ").arg(i, 5, 10, QChar(u'0')).left(40);
}

class BenchDir
{
public:
    BenchDir()
    {
        SetAppPathOverride(m_dir.path());
        SetComputerNameOverride(QStringLiteral("bancada"));
        QFile ini(m_dir.filePath(QStringLiteral("Bancada.ini")));
        ini.open(QIODevice::WriteOnly);
        // The bytes are Windows-1252, where \xe3 is ã, so the value reads Não.
        ini.write("[Config]\r\nVisualizar=N\xe3o\r\n");
        // This opener does nothing, so a file handed to it is not shown during the runs.
        TClassPrinter::SetFileOpener([](const QString&) {});
    }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

void BM_PrintLnToFileTxt(benchmark::State& state)
{
    BenchDir dir;
    QStringList lines;
    for (int i = 0; i < kLines; ++i)
        lines.append(Line(i));
    for (auto _ : state) {
        TClassPrinter printer;
        printer.SetPort(QStringLiteral("FILE"));
        printer.Open();
        for (const QString& line : lines)
            printer.PrintLn(line);
        printer.Close();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PrintLnToFileTxt)->Unit(benchmark::kMillisecond);

// The same bytes, already converted, written line by line through one buffered QFile.
void BM_BufferedQFile(benchmark::State& state)
{
    BenchDir dir;
    QList<QByteArray> lines;
    for (int i = 0; i < kLines; ++i)
        lines.append(WideToCodePage(Line(i), CP_WINDOWS1252) + "\r\n");
    for (int i = 0; i < 7; ++i)
        lines.append(" \r\n");
    lines.append("\x1bm\r\n");
    for (auto _ : state) {
        QFile file(dir.file(QStringLiteral("FILE.TXT")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            state.SkipWithError("cannot open FILE.TXT");
        for (const QByteArray& line : lines)
            file.write(line);
        file.close();
    }
    // Counts only the text lines, leaving out the eight closing ones, so that the rate compares
    // directly with the printer's.
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BufferedQFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
