#include "common/CodePage.h"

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

QByteArray Catalogue(int products)
{
    QString rows;
    for (int i = 0; i < products; ++i)
        rows += QStringLiteral("<ROW Id=\"%1\" Produto=\"Pão &amp; Açaí &lt;%2&gt;\" Preco=\"%3\" "
                               "Contador=\"%4\"/>")
                    .arg(100000000 + i)
                    .arg(i)
                    .arg(double(i % 500) + 0.5)
                    .arg(i % 9000);
    const QString packet =
        QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET "
                       "Version=\"2.0\"><METADATA><FIELDS>"
                       "<FIELD attrname=\"Id\" fieldtype=\"i4\"/><FIELD attrname=\"Produto\" "
                       "fieldtype=\"string\" WIDTH=\"50\"/>"
                       "<FIELD attrname=\"Preco\" fieldtype=\"r8\" SUBTYPE=\"Money\"/><FIELD "
                       "attrname=\"Contador\" fieldtype=\"i4\"/>"
                       "</FIELDS><PARAMS/></METADATA><ROWDATA>") +
        rows + QStringLiteral("</ROWDATA></DATAPACKET>");
    return WideToCodePage(packet, CP_WINDOWS1252);
}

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
    QFile catalogue(dir.filePath(QStringLiteral("Produtos.xml")));
    catalogue.open(QIODevice::WriteOnly);
    catalogue.write(Catalogue(10000));
    catalogue.close();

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
    std::printf("  ratio:                        %8.2f (target <= 1.5)\n", p / b);
    return p / b <= 1.5 ? 0 : 1;
}
