#include "BenchFolder.h"
#include "BlockFigures.h"
#include "LoopbackSink.h"
#include "PrivateCupsd.h"
#include "VoucherJob.h"
#include "app/VoucherIssue.h"
#include "print/TClassPrinter.h"
#include "print/TDocumentLine.h"
#include "print/TMemoPrint.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cstdio>

// Vouchers printed as jobs of a CUPS queue, each voucher a job of its own, against the floor:
// a bare QPrinter job of the same page to the same queue; beside it, for what the driver adds,
// the same bare jobs on one QPrinter made once. A private scheduler holds the queue,
// which sends what it gets to a loopback receiver; the two run in alternate blocks.
namespace {

constexpr double kTarget = 1.1;
constexpr int kBlock = 20;
const QString kQueue = QStringLiteral("Recibos");
const QString kFont = QStringLiteral("DejaVu Sans Mono");

// The lines of one voucher as the driver draws them: its document, then the blank lines fed
// before the cut.
QList<TDocumentLine> VoucherPage()
{
    TMemoPrint document;
    document.SetSignature(false);
    const VoucherSeries series = VoucherJob(1);
    BuildVoucher(document, PrintedVoucher{series, series.Number(1)}, WithPrice);
    QList<TDocumentLine> page;
    for (const QString& line : document.Lines())
        page << TDocumentLine::FromKeywordText(line);
    for (int i = 0; i < 7; ++i)
        page << TDocumentLine::Plain(QStringLiteral(" "));
    return page;
}

// The same page with nothing but Qt: the lines drawn on a printer named for the job.
bool BareJob(const QList<TDocumentLine>& page);

// The same on a printer made once, as a program that keeps it would do.
bool BareJob(QPrinter& printer, const QList<TDocumentLine>& page)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font(kFont);
    font.setPointSize(8);
    font.setBold(true);
    int y = 0;
    for (const TDocumentLine& line : page) {
        if (line.kind == TDocumentLine::Kind::Font) {
            font.setPointSize(line.number);
            continue;
        }
        painter.setFont(font);
        const QFontMetrics metrics(font, &printer);
        painter.drawText(QPoint(0, y + metrics.ascent()), line.text);
        y += metrics.height();
    }
    return painter.end();
}

bool BareJob(const QList<TDocumentLine>& page)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(kQueue);
    printer.setDocName(QStringLiteral("VALE"));
    return BareJob(printer, page);
}

} // namespace

// Argument: the vouchers of each side, 200 unless given; a multiple of 20.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int vouchers = argc > 1 ? std::max(kBlock, atoi(argv[1]) / kBlock * kBlock) : 200;
    // Before the application: Qt's printing support reads CUPS_SERVER once.
    PrivateCupsd cupsd;
    if (!cupsd.failure().isEmpty()) {
        std::fprintf(stderr, "no private CUPS scheduler: %s\n", qPrintable(cupsd.failure()));
        return 2;
    }
    LoopbackSink sink;
    const QString failure = cupsd.lpadmin(
        {"-p", kQueue, "-E", "-v", QStringLiteral("socket://127.0.0.1:%1").arg(sink.port())});
    if (!failure.isEmpty() || !cupsd.lpadmin({"-d", kQueue}).isEmpty()) {
        std::fprintf(stderr, "no queue: %s\n", qPrintable(failure));
        return 2;
    }
    QGuiApplication app(argc, argv);
    // The program's folder, its vouchers going to the first installed printer.
    BenchFolder dir("[Config]\r\nPrnTipo=0\r\nPrnImpressora=0\r\nImprPreco=Sim\r\nNomeFonte=" +
                    kFont.toLatin1() + "\r\n");
    const QList<TDocumentLine> page = VoucherPage();

    // The first print writes the driver's defaults to the settings, once in a station's life.
    int printed = 0;
    IssueVouchers(VoucherJob(1), WithPrice, printed);
    if (printed != 1 || !BareJob(page)) {
        std::fprintf(stderr, "the first jobs did not print\n");
        return 2;
    }

    QPrinter kept(QPrinter::HighResolution);
    kept.setPrinterName(kQueue);
    kept.setDocName(QStringLiteral("VALE"));
    QList<double> program, floor, ratios, keptFloor, keptRatios;
    for (int done = 0; done < vouchers; done += kBlock) {
        const double mine = MsEachIssued(kBlock);
        if (mine < 0) {
            std::fprintf(stderr, "not every voucher printed\n");
            return 2;
        }
        const double bare = MsEachOf(kBlock, [&page] { return BareJob(page); });
        const double keptBare =
            bare < 0 ? -1 : MsEachOf(kBlock, [&kept, &page] { return BareJob(kept, page); });
        if (bare < 0 || keptBare < 0) {
            std::fprintf(stderr, "the bare job failed\n");
            return 2;
        }
        program << mine;
        floor << bare;
        ratios << mine / bare;
        keptFloor << keptBare;
        keptRatios << mine / keptBare;
    }
    const int jobs = 2 + 3 * vouchers;
    const int received = int(sink.waitForStreams(jobs, 120000).size());

    std::printf("%d vouchers as CUPS jobs to a raw queue, %d of %d jobs received, in blocks of "
                "%d (ms a voucher)\n",
                vouchers, received, jobs, kBlock);
    PrintFigures("program:", program);
    PrintFigures("bare QPrinter job (floor):", floor);
    PrintFigures("ratio:", ratios);
    PrintFigures("bare job, one QPrinter:", keptFloor);
    PrintFigures("ratio to it:", keptRatios);
    return PrintRatioOfMedians(program, floor, kTarget);
}
