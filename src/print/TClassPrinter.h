#pragma once

#include "print/TDocumentLine.h"
#include "print/TPrintFontSize.h"
#include "print/TPrinterSetup.h"
#include "print/TPrnDialogoResult.h"
#include "print/TStatusRequests.h"

#include <QString>
#include <Qt>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class TCanvasMode;
class TJobPrinter;
class TDirectMode;
class TPrinterMode;

// Puts lines of text on a receipt printer: straight to a port, a device, a network printer
// or FILE.TXT as 8-bit text (direct mode, TDirectMode), or drawn on a print job of the
// printing service (TCanvasMode). The driver wraps long lines and hands each step of a typed
// document to its mode, which puts it on paper.
class TClassPrinter
{
public:
    explicit TClassPrinter(QPainter* pCanvas = nullptr);
    virtual ~TClassPrinter();
    TClassPrinter(const TClassPrinter&) = delete;
    TClassPrinter& operator=(const TClassPrinter&) = delete;

    void Open(QPainter* pCanvas = nullptr);
    void Close();
    // A line of text, its keyword acted on (TDocumentLine::FromKeywordText).
    void PrintLn(const QString& pText, bool xBold = false);
    // A typed line: text printed as it stands, wrapped at the column count, or a command.
    void PrintLine(const TDocumentLine& line, bool xBold = false);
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
    QString Port() const { return FSetup.Port; }
    void SetPort(const QString& value) { FSetup.Port = value; }
    // Present after Open in print-job mode, until Close.
    QPrinter* Printer() const;
    // -1 chooses the default printer; otherwise an index into the installed printers.
    void SetPrinterIndex(int index);
    // Before Open: print jobs take their printer from keeper and give it back once they ended
    // well, so that prints to the same printer ask the printing service for it once.
    void SetJobPrinter(TJobPrinter* keeper);
    void SetCopies(int copies);
    QPainter* Canvas() const;
    bool SeparateLines() const { return FSetup.SeparateLines; }
    TPrintFontSize FontSize() const;
    void SetFontSize(TPrintFontSize value);
    int Column() const { return FSetup.Column; }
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
    // A printer that answers status requests met by a print or by AskPrinter with its paper
    // near the end: the first time in a run, the operator's warning once; empty otherwise.
    static QString TakePrinterWarning();
    // Opens port as Open would when its printer may answer (a network printer or a character
    // device; never FILE.TXT or a file, which opening would empty), asks its status and closes
    // it without printing anything. Not asked while the requests are off, or, unless silence
    // says otherwise, when the printer kept silent earlier in the run. Raises Open's error for
    // a port that does not open.
    static TStatusReply AskPrinter(const QString& port, TStatusRequests::Silence silence);
    // Raises what Open would refuse for port without opening anything: another user's link
    // in place of FILE.TXT, or a device named for the port that is no printer.
    static void CheckPort(const QString& port);

private:
    void PrintText(const QString& pText, bool xBold);
    void HandleSkipCommand(int number);

    TPrinterSetup FSetup;
    QString FTitle = QStringLiteral("Título");
    // Whether a line was printed, and whether every one so far opened the drawer.
    bool FPrintedLine = false;
    bool FOnlyDrawer = false;
    // Print-job mode keeps its page position and font from one Open to the next.
    std::unique_ptr<TCanvasMode> FCanvasMode;
    std::unique_ptr<TDirectMode> FDirectMode;
    // One of the two; print-job mode until a port is opened.
    TPrinterMode* FMode;
};
