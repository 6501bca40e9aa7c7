#pragma once

#include "print/TPrinterMode.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TDirectOutput;
struct TPrinterSetup;

// Direct mode: each line goes out as 8-bit text ending in CR LF, in the setup's code page,
// to a port, a device, a network printer or FILE.TXT. There is no bold, no font and no
// drawing; the paper cut is the bytes the setup names, and FILE.TXT is opened in the
// desktop's viewer once it is complete. A printer that answers status requests is asked before
// the first byte and after the last (TStatusRequests).
class TDirectMode : public TPrinterMode
{
public:
    // A null output prints nothing, as one that was closed. printAsText prints a line with
    // the driver's wrapping and without acting on its commands.
    TDirectMode(std::unique_ptr<TDirectOutput> output, TPrinterSetup& setup,
                std::function<void(const QString&)> printAsText);
    ~TDirectMode() override;
    TDirectMode(const TDirectMode&) = delete;
    TDirectMode& operator=(const TDirectMode&) = delete;

    bool IsOpen() const { return FOutput != nullptr; }
    // The document's title ("VALE", "RELATORIO", "TESTE"), which names it in a failure's message.
    void SetTitle(const QString& title) { FTitle = title; }
    // Before the first byte: a status that stops printing raises its message as a plain
    // AppError, nothing having been written, and the output is let go. Paper near its end
    // leaves the run's warning.
    void AskBeforePrinting();

    void PrintText(const QString& text, bool bold) override;
    void LineFeed() override {}
    void CutPaper(bool total) override;
    void CutCommand(int number) override;
    void SetFontPoints(int) override {}
    void Rectangle(const QRect&) override {}
    // A printer draws it with its own command; FILE.TXT, read on the computer, has the
    // code's text line beneath and no bars.
    void Barcode(const QString& digits) override;
    // ESC p 0 25 250: pin 2, 50 ms on, 500 ms off. FILE.TXT has no drawer.
    void OpenDrawer() override;
    int ColCount() const override;
    int ColWidth() const override { return ColCount(); }
    // After the last byte of a printer that answered before printing: one that does not answer
    // again, or answers with a status that stops printing, raises TPrintUnconfirmed.
    void Finish() override;

    // A cut written as "#27,#109" names the bytes to send; nullopt for any other text, which is
    // sent as text.
    static std::optional<QByteArray> CutBytes(const QString& command);

    // Test seams and the warning of FILE.TXT's viewer: see TClassPrinter.
    static void SetFileOpener(std::function<void(const QString&)> opener);
    static void SetViewerLauncher(std::function<bool(const QString&)> launcher);
    static QString TakeViewerWarning();

private:
    void ConfirmPrint();
    void ShowFileTxt();

    std::unique_ptr<TDirectOutput> FOutput;
    TPrinterSetup& FSetup;
    std::function<void(const QString&)> FPrintAsText;
    bool FAnswered = false;
    QString FTitle;
    // One line of output, kept to reuse its memory.
    QByteArray FLineBytes;
};
