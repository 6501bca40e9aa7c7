#pragma once

#include <QString>

// The kind of a print destination; the stored number is the position. The type is fixed
// because a hand-edited settings file may hold any number.
enum TTipoImpressora : int
{
    tiWindows = 0,
    tiDireta = 1,
    tiCancelar = 2
};

// A print destination, handed between the destination dialog, the document builder, the
// viewer and the printer driver.
struct TPrnDialogoResult
{
    QString Port;
    int NumCol = 0;
    int Copies = 1;
    QString PrinterName;
    int PrinterIndex = -1;
    TTipoImpressora PrinterType = tiCancelar;

    // Where the bytes go, as the driver normalises the port: an installed printer's print job,
    // the text file FILE.TXT, or a printer port (a device or a network printer).
    enum class Kind
    {
        None,
        PrintJob,
        FileTxt,
        Port
    };
    Kind Destination() const
    {
        if (PrinterType == tiWindows)
            return Kind::PrintJob;
        if (PrinterType != tiDireta)
            return Kind::None;
        const QString port = Port.trimmed();
        if (port == QLatin1String("FILE") || port == QLatin1String("FILE.TXT"))
            return Kind::FileTxt;
        return port.isEmpty() || port == QLatin1String("NONE") ? Kind::PrintJob : Kind::Port;
    }
};
