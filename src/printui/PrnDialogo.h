#pragma once

#include "print/PrnConfig.h"
#include "print/TPrnDialogoResult.h"

#include <QString>
#include <functional>
#include <optional>

class TFrmPrnDialogo;

// Runs the destination dialog with caption on its confirming button. Whatever the answer,
// the dialog has saved the choice on screen when this returns; when that save failed,
// its error (naming the settings file and why) is raised instead of returning an answer.
TPrnDialogoResult ShowPrnDialogo(const QString& caption,
                                 DestinationFor which = DestinationFor::Vouchers);
// Asks with "Imprimir" where which prints: the choice as the dialog saved it, taken once here so
// that the print uses it as it stands; nothing when the operator cancelled.
std::optional<TPrnDialogoResult> ChooseDestination(DestinationFor which);

// Test seam: when set, ShowPrnDialogo opens the dialog and hands it to answer from inside
// its event loop; true confirms, false cancels. An empty function restores the operator.
void SetPrnDialogoAnswerForTesting(std::function<bool(TFrmPrnDialogo&)> answer);
