#pragma once

#include "print/TPrnDialogoResult.h"

#include <QString>
#include <QStringList>
#include <functional>

class TFrmPrnDialogo;

// Runs the destination dialog with caption on its confirming button. Whatever the answer,
// the dialog has saved the choice on screen when this returns; when that save failed,
// its error ("Unable to write to ...") is raised instead of returning an answer.
TPrnDialogoResult ShowPrnDialogo(const QString& caption);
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

// Test seam: when set, ShowPrnDialogo opens the dialog and hands it to answer from inside
// its event loop; true confirms, false cancels. An empty function restores the operator.
void SetPrnDialogoAnswerForTesting(std::function<bool(TFrmPrnDialogo&)> answer);
