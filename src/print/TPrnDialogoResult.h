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
};
