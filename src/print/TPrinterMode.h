#pragma once

#include <QString>

class QRect;

// One way for the printer driver to put its lines on paper: as 8-bit text straight to a
// port, a device, a network printer or FILE.TXT (TDirectMode), or drawn on a print job's
// canvas or on one handed in (TCanvasMode). The driver reads the commands in the lines and
// wraps them; the mode decides what each step means on its paper.
class TPrinterMode
{
public:
    virtual ~TPrinterMode() = default;

    // One line, already cut to the column count.
    virtual void PrintText(const QString& text, bool bold) = 0;
    // After each line of PrintLn.
    virtual void LineFeed() = 0;
    // The driver's CutPaper.
    virtual void CutPaper(bool total) = 0;
    // The line command CORTARPAPEL with the number it holds.
    virtual void CutCommand(int number) = 0;
    // The line command TAMANHOFONTE and SetFontSize, in points.
    virtual void SetFontPoints(int points) = 0;
    virtual void Rectangle(const QRect& area) = 0;
    // The line command CODIGODEBARRAS: the digits that follow it as a CODE128 barcode.
    virtual void Barcode(const QString& digits) = 0;
    // The cash drawer's pulse, where a printer's port drives one; elsewhere nothing.
    virtual void OpenDrawer() {}
    virtual int ColCount() const = 0;
    virtual int ColWidth() const = 0;
    // The end of Close, after the closing blank lines and cut: the print is handed over.
    virtual void Finish() = 0;
};
