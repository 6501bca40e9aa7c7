#include "printui/PrnDialogo.h"

#include "common/Seams.h"
#include "printui/TFrmPrnDialogo.h"

#include <QTimer>

namespace {

std::function<bool(TFrmPrnDialogo&)> g_answer;
const bool g_seam = RegisterSeam([] { g_answer = nullptr; });

} // namespace

TPrnDialogoResult ShowPrnDialogo(const QString& caption, DestinationFor which)
{
    TPrnDialogoResult result;
    result.PrinterType = tiCancelar;
    result.PrinterName.clear();
    result.PrinterIndex = -1;
    result.Copies = 0;
    result.Port = QStringLiteral("NONE");
    result.NumCol = 0;

    TFrmPrnDialogo dialog;
    dialog.SetConfirmCaption(caption);
    dialog.SetPurpose(which);
    if (g_answer)
        QTimer::singleShot(0, &dialog, [&dialog] {
            const bool confirm = g_answer(dialog);
            // The answer may have closed the dialog itself, with a key or a button.
            if (!dialog.isVisible())
                return;
            if (confirm)
                dialog.accept();
            else
                dialog.reject();
        });
    const int answer = dialog.exec();
    // A choice that could not be saved stops the caller, whatever the answer.
    dialog.RaiseCloseError();
    if (answer == QDialog::Accepted) {
        result.PrinterType = tiDireta;
        result.Copies = dialog.Copies();
        result.Port = dialog.PortText();
        if (dialog.PrinterType() == tiWindows) {
            result.PrinterType = tiWindows;
            result.PrinterName = dialog.PrinterText();
            result.PrinterIndex = dialog.PrinterChoice();
        }
    }
    return result;
}

std::optional<TPrnDialogoResult> ChooseDestination(DestinationFor which)
{
    if (ShowPrnDialogo(QStringLiteral("Imprimir"), which).PrinterType == tiCancelar)
        return std::nullopt;
    // Nothing chosen on screen (a saved printer that is gone) leaves the saved choice, which
    // the print's check then names.
    return LoadPrnConfig(which);
}

void SetPrnDialogoAnswerForTesting(std::function<bool(TFrmPrnDialogo&)> answer)
{
    g_answer = std::move(answer);
}
