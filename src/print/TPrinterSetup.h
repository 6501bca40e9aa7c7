#pragma once

#include <QString>

// What the printer driver and its mode share: the printer setup of the settings, the port
// and the code page of direct output.
struct TPrinterSetup
{
    // NumCol; in print-job mode, what a line of the font holds.
    int Column = 0;
    int LineJump = 0;
    bool SeparateLines = false;
    QString PartialCut;
    QString CutTotal;
    QString FontName;
    bool FontBold = false;
    // In points; the font command changes it in print-job mode.
    int FontSize = 8;
    QString Port = QStringLiteral("NONE");
    // 0 until FixCodePage.
    int CodePage = 0;

    // Reads the setup from the settings; the first driver on a computer also writes it there.
    void Load();
    // The code page of direct output, fixed by the first line or cut that goes out: the
    // Windows one for FILE.TXT, the receipt printers' 860 for a port.
    int FixCodePage();
};
