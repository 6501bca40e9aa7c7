#include "print/PrnConfig.h"

#include "common/AppError.h"
#include "common/TextUtils.h"
#include "print/PrinterStatus.h"
#include "print/TClassPrinter.h"
#include "print/TStatusRequests.h"
#include "settings/SettingRanges.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

namespace {

int SavedNumber(const QString& key, int fallback)
{
    bool ok = false;
    const int value = ConfigRead(key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

TPrnDialogoResult LoadPrnConfig()
{
    TPrnDialogoResult result;
    result.PrinterName = ConfigRead(SettingsKeys::PrnDescricao);
    result.PrinterIndex = SavedNumber(SettingsKeys::PrnImpressora, 0);
    result.PrinterType = TTipoImpressora(SavedNumber(SettingsKeys::PrnTipo, tiCancelar));
    result.Port = ConfigRead(SettingsKeys::PrnPorta);
    result.Copies = 1;
    result.NumCol = 0;
    return result;
}

void CheckPrintSetup()
{
    CheckSettingRanges();
    const TPrnDialogoResult saved = LoadPrnConfig();
    if (saved.PrinterType == tiDireta)
        TClassPrinter::CheckPort(saved.Port);
}

QString CheckPrinterReady()
{
    const TPrnDialogoResult saved = LoadPrnConfig();
    if (saved.PrinterType != tiDireta)
        return QString();
    const TStatusReply reply =
        TClassPrinter::AskPrinter(saved.Port, TStatusRequests::Silence::Respect);
    if (reply.outcome == TStatusReply::Answered) {
        if (const QString stop = PrinterStopMessage(reply.status); !stop.isEmpty())
            throw AppError(stop);
        TStatusRequests::NoteWarning(reply.status);
    }
    return TClassPrinter::TakePrinterWarning();
}

QString PrinterStatusText(const TPrnDialogoResult& destination)
{
    if (destination.PrinterType != tiDireta)
        return PrinterNotAskedWord();
    TStatusReply reply;
    try {
        reply = TClassPrinter::AskPrinter(destination.Port, TStatusRequests::Silence::AskAgain);
    } catch (const AppError&) {
        // The test page's own print names the port's problem.
        return PrinterSilentWord();
    }
    switch (reply.outcome) {
    case TStatusReply::NotAsked:
        return PrinterNotAskedWord();
    case TStatusReply::NoAnswer:
        return PrinterSilentWord();
    case TStatusReply::Answered:
        break;
    }
    return PrinterStatusWord(reply.status);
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
