#include "print/PrnConfig.h"

#include "common/TextUtils.h"
#include "print/TClassPrinter.h"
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
