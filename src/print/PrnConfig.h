#pragma once

#include "print/TPrnDialogoResult.h"

#include <QString>
#include <QStringList>

// The print destination the destination dialog saves (ShowPrnDialogo, in the window
// library), as everything that prints without a window reads it.

// The choice saved by the dialog's last close, without a window; tiCancelar until then.
TPrnDialogoResult LoadPrnConfig();
// Raises the first problem of the saved print setup that a print would meet: a number of the
// settings outside its range, another user's link in place of FILE.TXT, a device named for
// the saved port that is no printer. Opens nothing, so it can run before voucher numbers
// are taken.
void CheckPrintSetup();

// The nine entries of the port list, in order.
const QStringList& PrnPortas();
// Position of a saved port in the port list, -1 when it is not one of them.
int PortIndexOf(const QString& text);
