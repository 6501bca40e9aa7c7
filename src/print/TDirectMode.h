#pragma once

#include "print/TPrinterMode.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TDirectOutput;
struct TPrinterSetup;

// Direct mode: each line goes out as 8-bit text ending in CR LF, in the setup's code page,
// to a port, a device, a network printer or FILE.TXT. There is no bold, no font and no
// drawing; the paper cut is the bytes the setup names, and FILE.TXT is opened in the
// desktop's viewer once it is complete.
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

    void PrintText(const QString& text, bool bold) override;
    void LineFeed() override {}
    void CutPaper(bool total) override;
    void CutCommand(int number) override;
    void SetFontPoints(int) override {}
    void Rectangle(const QRect&) override {}
    int ColCount() const override;
    int ColWidth() const override { return ColCount(); }
    void Finish() override;

    // Test seams and the warning of FILE.TXT's viewer: see TClassPrinter.
    static void SetFileOpener(std::function<void(const QString&)> opener);
    static void SetViewerLauncher(std::function<bool(const QString&)> launcher);
    static QString TakeViewerWarning();

private:
    void ShowFileTxt();

    std::unique_ptr<TDirectOutput> FOutput;
    TPrinterSetup& FSetup;
    std::function<void(const QString&)> FPrintAsText;
    // One line of output, kept to reuse its memory.
    QByteArray FLineBytes;
};
