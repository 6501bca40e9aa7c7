#include "print/TCanvasMode.h"

#include "common/AppError.h"
#include "print/Code128.h"
#include "print/TJobPrinter.h"
#include "print/TPrintFontSize.h"
#include "print/TPrintNotStarted.h"
#include "print/TPrinterSetup.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The setup names a font the machine may not have (the default comes from another
// system); receipts need a fixed pitch, so the fallback is the system's fixed font.
QString FontFamily(const QString& name)
{
    if (QFontDatabase::hasFamily(name))
        return name;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

} // namespace

TCanvasMode::TCanvasMode(TPrinterSetup& setup) : FSetup(setup) {}

// Where the service cannot cancel, what was drawn prints.
TCanvasMode::~TCanvasMode()
{
    if (FJobPainter && FJobPainter->isActive()) {
        FPrinter->abort();
        FJobPainter->end();
    }
}

QString TCanvasMode::DefaultPrinter()
{
    return QPrinterInfo::defaultPrinterName();
}

void TCanvasMode::Open(QPainter* canvas, const QString& title)
{
    if (FKeeper)
        FPrinter = FKeeper->Take(FPrinterIndex);
    if (!FPrinter) {
        FPrinter =
            std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        FPrinterIndex = -1;
    }
    FPrinter->setDocName(title);
    if (canvas) {
        FCanvas = canvas;
        return;
    }
    FJobPainter = std::make_unique<QPainter>();
    FCanvas = FJobPainter.get();
}

void TCanvasMode::Setup(bool visualize)
{
    FFont = QFont(FontFamily(FSetup.FontName));
    FFont.setPointSize(qMax(1, FSetup.FontSize));
    if (FCanvas && FCanvas->isActive())
        FCanvas->setFont(FFont);
    FColY = visualize ? Metrics().horizontalAdvance(u'X') : 0;
    FSetup.Column = ColCount();
}

// Naming a printer makes the printing service describe it (its options, its driver): a printer
// already named by the same choice is left as it is.
void TCanvasMode::SetPrinterIndex(int index)
{
    if (!FPrinter)
        return;
    if (index == FPrinterIndex || (index < 0 && FPrinterIndex < 0))
        return;
    if (index < 0) {
        FPrinter->setPrinterName(QPrinterInfo::defaultPrinterName());
        FPrinterIndex = -1;
        return;
    }
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (index >= printers.size())
        throw AppError(QStringLiteral("Impressora %1 não encontrada.").arg(index));
    FPrinter->setPrinterName(printers.at(index));
    FPrinterIndex = index;
}

void TCanvasMode::SetCopies(int copies)
{
    if (FPrinter)
        FPrinter->setCopyCount(qMax(1, copies));
}

QFontMetrics TCanvasMode::Metrics() const
{
    if (FCanvas && FCanvas->device())
        return QFontMetrics(FFont, FCanvas->device());
    if (FPrinter)
        return QFontMetrics(FFont, FPrinter.get());
    return QFontMetrics(FFont);
}

bool TCanvasMode::OwnJob() const
{
    return FJobPainter && FCanvas == FJobPainter.get();
}

bool TCanvasMode::JobStarted() const
{
    return FJobPainter && FJobPainter->isActive();
}

void TCanvasMode::StartJob()
{
    if (!FJobPainter->begin(FPrinter.get()))
        throw TPrintNotStarted(QStringLiteral("Não foi possível iniciar a impressão em \"%1\".")
                                   .arg(FPrinter->printerName()));
    FJobPainter->setFont(FFont);
}

void TCanvasMode::EndJob()
{
    if (!FJobPainter->end())
        throw AppError(QStringLiteral("Não foi possível concluir a impressão em \"%1\".")
                           .arg(FPrinter->printerName()));
}

void TCanvasMode::PrintText(const QString& text, bool bold)
{
    if (!FCanvas)
        return;
    if (OwnJob() && !JobStarted())
        StartJob();
    FFont.setBold(bold || FSetup.FontBold);
    FFont.setPointSize(qMax(1, FSetup.FontSize));
    FCanvas->setFont(FFont);
    const QFontMetrics metrics = Metrics();
    FCanvas->drawText(QPoint(FColY, FLineX + metrics.ascent()), text);
    FIncLine = metrics.height();
}

void TCanvasMode::LineFeed()
{
    FLineX += FIncLine;
    if (!FCanvas || !FCanvas->device() || FLineX <= FCanvas->device()->height() - 10)
        return;
    if (OwnJob()) {
        if (JobStarted()) {
            FPrinter->newPage();
            FLineX = 0;
        }
        return;
    }
    // A canvas handed in gets a new page only when it is paged, such as a printer's;
    // anything else simply runs on below its edge.
    if (auto* paged = dynamic_cast<QPagedPaintDevice*>(FCanvas->device())) {
        paged->newPage();
        FLineX = 0;
    }
}

// Only the job's own canvas is cut into jobs; one handed in just goes on.
void TCanvasMode::CutCommand(int)
{
    if (OwnJob() && JobStarted()) {
        EndJob();
        StartJob();
        FLineX = 0;
    }
}

void TCanvasMode::SetFontPoints(int points)
{
    FSetup.FontSize = points;
    FSetup.Column = ColCount();
}

void TCanvasMode::Rectangle(const QRect& area)
{
    if (!FCanvas)
        return;
    if (OwnJob() && !JobStarted())
        StartJob();
    FCanvas->drawRect(area);
}

void TCanvasMode::Barcode(const QString& digits)
{
    if (!FCanvas)
        return;
    if (OwnJob() && !JobStarted())
        StartJob();
    // As wide as the text lines in the font now chosen, three lines high, and a little room
    // after it.
    FFont.setPointSize(qMax(1, FSetup.FontSize));
    FFont.setBold(false);
    const int height = 3 * Metrics().height();
    Code128::Draw(*FCanvas, QRectF(FColY, FLineX, ColWidth(), height), digits);
    FIncLine = height + Metrics().height() / 2;
}

int TCanvasMode::ColCount() const
{
    return FontSizeColumns(PointsToFontSize(FSetup.FontSize));
}

int TCanvasMode::ColWidth() const
{
    return Metrics().horizontalAdvance(u'X') * ColCount();
}

void TCanvasMode::Finish()
{
    if (OwnJob() && JobStarted())
        EndJob();
    FCanvas = nullptr;
    FJobPainter.reset();
    if (FKeeper && FPrinter)
        FKeeper->Keep(std::move(FPrinter), FPrinterIndex);
    FPrinter.reset();
}
