#pragma once

#include "print/TPrintFontSize.h"
#include "print/TPrnDialogoResult.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <Qt>
#include <functional>
#include <memory>

class QFontMetrics;
class QPainter;
class QPrinter;
class TDirectOutput;

// Puts lines of text on a receipt printer: straight to a port, a device, a network printer
// or FILE.TXT as 8-bit text (direct mode), or drawn on a print job of the printing service.
class TClassPrinter
{
public:
    explicit TClassPrinter(QPainter* pCanvas = nullptr);
    virtual ~TClassPrinter();
    TClassPrinter(const TClassPrinter&) = delete;
    TClassPrinter& operator=(const TClassPrinter&) = delete;

    void Open(QPainter* pCanvas = nullptr);
    void Close();
    void PrintLn(const QString& pText, bool xBold = false);
    void Print(const QString& pText, bool xBold = false);
    void CutPaper(bool Total);
    void LineTo(Qt::PenStyle pStyle = Qt::SolidLine);
    void PrintHead(const QString& pEmpresa, const QString& pText);
    void PrintFooter(const QString& pText);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    int ColCount() const;
    int ColWidth() const;
    TPrnDialogoResult GetPrinterSetting();

    QString Title() const { return FTitle; }
    void SetTitle(const QString& value) { FTitle = value; }
    QString Port() const { return FPort; }
    void SetPort(const QString& value) { FPort = value; }
    // Present after Open in print-job mode, until Close.
    QPrinter* Printer() const { return FPrinter.get(); }
    // -1 chooses the default printer; otherwise an index into the installed printers.
    void SetPrinterIndex(int index);
    void SetCopies(int copies);
    QPainter* Canvas() const { return FCanvas; }
    bool SeparateLines() const { return FSeparateLines; }
    TPrintFontSize FontSize() const;
    void SetFontSize(TPrintFontSize value);
    int Column() const { return FColumn; }
    QString Header1() const;
    QString Header2() const;
    bool Signature() const;
    bool Visualize() const;

    // Test seam: receives FILE.TXT after Close instead of the desktop; null restores it.
    static void SetFileOpener(std::function<void(const QString&)> opener);
    // Test seam: stands in for the desktop's "Open" of FILE.TXT and answers whether the
    // viewer started; null restores the desktop. SetFileOpener's opener goes first.
    static void SetViewerLauncher(std::function<bool(const QString&)> launcher);
    // The viewer of FILE.TXT that did not start is no print error: the print is complete.
    // The first time in a run, this gives the operator's message once; empty otherwise.
    static QString TakeViewerWarning();
    // Raises what Open would refuse for port without opening anything: another user's link
    // in place of FILE.TXT, or a device named for the port that is no printer.
    static void CheckPort(const QString& port);

private:
    void LoadPrinterSetup();
    void OpenOutput(QPainter* pCanvas);
    // PrintLn, with the line commands acted on or printed as text.
    void PrintLine(const QString& pText, bool xBold, bool actOnCommands);
    void SetupCanvas();
    void CloseOutput();
    void StartJob();
    void EndJob();
    void HandleCutCommand(int number);
    void HandleSkipCommand(int number);
    void HandleFontCommand(int number);
    void AdvanceLine();
    bool JobStarted() const;
    QFontMetrics Metrics() const;

    int FgCod = 0;
    std::unique_ptr<QPrinter> FPrinter;
    QPainter* FCanvas = nullptr;
    QString FTitle = QStringLiteral("Título");
    int FLineX = 0;
    int FColY = 0;
    QString FPort = QStringLiteral("NONE");
    int FLineJump = 0;
    bool FSeparateLines = false;
    QString FPartialCut;
    QString FCutTotal;
    QString FFontName;
    bool FFontBold = false;
    int FFontSize = 8;
    int FColumn = 0;
    std::unique_ptr<TDirectOutput> PrintFile;
    bool DirectPrinter = false;
    bool OutIsPrinter = false;
    int IncLine = 1;
    // The painter of the print job's own canvas; active while a job runs.
    std::unique_ptr<QPainter> FJobPainter;
    // The canvas font, kept here because the job's painter takes one only once it runs.
    QFont FFont;
    // One line of direct output, kept to reuse its memory.
    QByteArray FLineBytes;
};
