#pragma once

#include "print/TPrinterMode.h"

#include <QFont>
#include <QString>
#include <memory>

class QFontMetrics;
class QPainter;
class QPrinter;
class TJobPrinter;
struct TPrinterSetup;

// Print-job mode: each line is drawn in the setup's font, on the canvas of a print job of the
// printing service, or on a canvas handed in. The job starts with its first line; a cut
// command ends it and starts the next, and a line below the page's edge starts a new page.
// Before Open and after Finish there is no canvas and nothing is drawn.
class TCanvasMode : public TPrinterMode
{
public:
    explicit TCanvasMode(TPrinterSetup& setup);
    // A job abandoned by a failing print is cancelled where the printing service can.
    ~TCanvasMode() override;
    TCanvasMode(const TCanvasMode&) = delete;
    TCanvasMode& operator=(const TCanvasMode&) = delete;

    // Where the printer is kept between prints: taken at Open, given back after a job that
    // ended well. Null (the default) makes a printer at every Open.
    void SetJobPrinter(TJobPrinter* keeper) { FKeeper = keeper; }
    // Makes the job for the default printer, or for the one kept; canvas null draws on the
    // job's own canvas.
    void Open(QPainter* canvas, const QString& title);
    // Takes the setup's font; visualize leaves a margin one "X" wide.
    void Setup(bool visualize);

    // Present after Open until Finish.
    QPrinter* Printer() const { return FPrinter.get(); }
    QPainter* Canvas() const { return FCanvas; }
    // -1 chooses the default printer; otherwise an index into the installed printers.
    void SetPrinterIndex(int index);
    void SetCopies(int copies);
    // The printing service's default printer, empty when it has none.
    static QString DefaultPrinter();

    void PrintText(const QString& text, bool bold) override;
    void LineFeed() override;
    void CutPaper(bool) override {}
    void CutCommand(int number) override;
    void SetFontPoints(int points) override;
    void Rectangle(const QRect& area) override;
    void Barcode(const QString& digits) override;
    int ColCount() const override;
    int ColWidth() const override;
    void Finish() override;

private:
    // Whether the canvas is the job's own rather than one handed in.
    bool OwnJob() const;
    bool JobStarted() const;
    void StartJob();
    void EndJob();
    QFontMetrics Metrics() const;

    TPrinterSetup& FSetup;
    TJobPrinter* FKeeper = nullptr;
    std::unique_ptr<QPrinter> FPrinter;
    // What FPrinter was chosen by: an index into the installed printers, -1 the default.
    int FPrinterIndex = -1;
    QPainter* FCanvas = nullptr;
    // The painter of the print job's own canvas; active while a job runs.
    std::unique_ptr<QPainter> FJobPainter;
    // The canvas font, kept here because the job's painter takes one only once it runs.
    QFont FFont;
    int FLineX = 0;
    int FColY = 0;
    int FIncLine = 1;
};
