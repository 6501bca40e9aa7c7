/*
 * Shows the destination dialog and turns its outcome into a result, and reads the saved choice
 * back for callers that need no window. ShowPrnDialogo starts from a cancelled result and fills it
 * only on acceptance. A function held in g_answer can answer in the operator's place, from inside
 * the dialog's event loop.
 */
#include "print/PrnDialogo.h"

#include "common/TextUtils.h"
#include "print/TClassPrinter.h"
#include "print/TFrmPrnDialogo.h"
#include "settings/SettingRanges.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QTimer>

namespace {

std::function<bool(TFrmPrnDialogo&)> g_answer;

int SavedNumber(const QString& key, int fallback)
{
    bool ok = false;
    const int value = ConfigRead(key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

TPrnDialogoResult ShowPrnDialogo(const QString& caption)
{
    TPrnDialogoResult result;
    // These values are the cancelled answer, returned as they stand unless the dialog is accepted.
    result.PrinterType = tiCancelar;
    result.PrinterName.clear();
    result.PrinterIndex = -1;
    result.Copies = 0;
    result.Port = QStringLiteral("NONE");
    result.NumCol = 0;

    TFrmPrnDialogo dialog;
    dialog.SetConfirmCaption(caption);
    if (g_answer)
        QTimer::singleShot(0, &dialog, [&dialog] {
            // Has to be queued before exec, which blocks until the dialog closes; the zero timer
            // fires once its event loop runs. The dialog is also the timer's context, so the call
            // is dropped if the dialog is destroyed first.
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
        // Direct is assumed first and replaced below for an installed printer. Copies and port are
        // filled in for both types, the name and place only for an installed printer.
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

TPrnDialogoResult LoadPrnConfig()
{
    TPrnDialogoResult result;
    result.PrinterName = ConfigRead(SettingsKeys::PrnDescricao);
    result.PrinterIndex = SavedNumber(SettingsKeys::PrnImpressora, 0);
    // A type that was not saved, or is not a number, reads as tiCancelar.
    result.PrinterType = TTipoImpressora(SavedNumber(SettingsKeys::PrnTipo, tiCancelar));
    result.Port = ConfigRead(SettingsKeys::PrnPorta);
    result.Copies = 1;
    result.NumCol = 0;
    return result;
}

void CheckPrintSetup()
{
    // The ranges are checked for every type; the port only for a direct destination.
    CheckSettingRanges();
    const TPrnDialogoResult saved = LoadPrnConfig();
    if (saved.PrinterType == tiDireta)
        TClassPrinter::CheckPort(saved.Port);
}

const QStringList& PrnPortas()
{
    static const QStringList ports{"LPT1", "LPT2", "LPT3", "LPT4", "COM1",
                                   "COM2", "COM3", "COM4", "FILE"};
    return ports;
}

int PortIndexOf(const QString& text)
{
    const QString wanted = UpperCaseAccents(text);
    const QStringList& ports = PrnPortas();
    for (int i = 0; i < ports.size(); ++i)
        if (ports[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void SetPrnDialogoAnswerForTesting(std::function<bool(TFrmPrnDialogo&)> answer)
{
    g_answer = std::move(answer);
}
