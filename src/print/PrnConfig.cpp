#include "print/PrnConfig.h"

#include "common/AppError.h"
#include "common/TextUtils.h"
#include "print/PortDevices.h"
#include "print/PrinterStatus.h"
#include "print/PrintingService.h"
#include "print/TClassPrinter.h"
#include "print/TPrinterPort.h"
#include "print/TStatusRequests.h"
#include "settings/SettingRanges.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Text that is empty, not a number or too large for an int clears ok and gives the fallback: " 12
// " reads as 12, "abc" as the fallback.
int SavedNumber(const QString& key, int fallback)
{
    bool ok = false;
    const int value = ConfigRead(key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

const DestinationKeys& DestinationKeysOf(DestinationFor which)
{
    static const DestinationKeys vouchers{SettingsKeys::PrnDescricao, SettingsKeys::PrnImpressora,
                                          SettingsKeys::PrnTipo, SettingsKeys::PrnPorta};
    static const DestinationKeys reports{SettingsKeys::RelDescricao, SettingsKeys::RelImpressora,
                                         SettingsKeys::RelTipo, SettingsKeys::RelPorta};
    return which == DestinationFor::Reports ? reports : vouchers;
}

const DestinationKeys& SavedDestinationKeys(DestinationFor which)
{
    if (which == DestinationFor::Reports && !SettingExists(SettingsKeys::RelTipo))
        return DestinationKeysOf(DestinationFor::Vouchers);
    return DestinationKeysOf(which);
}

TPrnDialogoResult LoadPrnConfig(DestinationFor which)
{
    // One look at the file for the four keys.
    const SettingsReadScope oneChoice;
    const DestinationKeys& keys = SavedDestinationKeys(which);
    TPrnDialogoResult result;
    result.PrinterName = ConfigRead(keys.descricao);
    result.PrinterIndex = SavedNumber(keys.impressora, 0);
    result.PrinterType = TTipoImpressora(SavedNumber(keys.tipo, tiCancelar));
    result.Port = ConfigRead(keys.porta);
    result.Copies = 1;
    result.NumCol = 0;
    return result;
}

void CheckPrintSetup()
{
    CheckPrintSetup(LoadPrnConfig());
}

void CheckPrintSetup(const TPrnDialogoResult& saved)
{
    CheckSettingRanges();
    if (saved.PrinterType == tiDireta)
        TClassPrinter::CheckPort(saved.Port);
    else if (saved.PrinterType == tiWindows)
        CheckInstalledPrinter(saved);
}

// The saved place must lie inside the list and, when a name was saved, hold that same name. With
// an empty name only the range is checked.
void CheckInstalledPrinter(const TPrnDialogoResult& destination)
{
    const QStringList installed = InstalledPrinterNames();
    const int index = destination.PrinterIndex;
    const QString name = destination.PrinterName.trimmed();
    // The list closes up when a printer is removed: the saved place may now hold another one.
    if (index >= 0 && index < installed.size() && (name.isEmpty() || installed[index] == name))
        return;
    // Places count from 0 and the message from 1, so a saved place of 4 is reported as nº 5.
    throw AppError(name.isEmpty()
                       ? QStringLiteral("A impressora escolhida (nº %1) não está mais instalada "
                                        "neste computador.")
                             .arg(index + 1)
                       : QStringLiteral("A impressora \"%1\" não está mais instalada neste "
                                        "computador.")
                             .arg(name));
}

QString CheckPrinterReady()
{
    return CheckPrinterReady(LoadPrnConfig());
}

QString CheckPrinterReady(const TPrnDialogoResult& saved)
{
    if (saved.PrinterType != tiDireta)
        return QString();
    const TStatusReply reply =
        TClassPrinter::AskPrinter(saved.Port, TStatusRequests::Silence::Respect);
    if (reply.outcome == TStatusReply::Answered) {
        if (const QString stop = PrinterStopMessage(reply.status); !stop.isEmpty())
            throw AppError(QStringLiteral("%1 na porta %2 (%3). Nenhum número foi usado.")
                               .arg(stop, saved.Port.trimmed(), PortDestination(saved.Port)));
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

// Accepts the file port both as the list names it and as TPrinterPort::FileTxt() gives it, so
// saved and normalised names lead to the same path.
QString PortDestination(const QString& port)
{
    if (port.trimmed().isEmpty() || port == TPrinterPort::None())
        return QString();
    if (port == QLatin1String("FILE") || port == TPrinterPort::FileTxt())
        return QDir::toNativeSeparators(TPrinterPort::FileTxtPath());
    return TPrinterPort::Target(port);
}

QStringList PortInfoLines(const QString& port)
{
    const QString target = PortDestination(port);
    if (target.isEmpty())
        return {QStringLiteral("Nenhuma porta escolhida.")};
    QStringList lines{QStringLiteral("Porta: ") + port};
    if (port == QLatin1String("FILE")) {
        lines << QStringLiteral("Destino: ") + target << QStringLiteral("Arquivo de texto");
        return lines;
    }
    // Decided on the target and not on the port's name, because an entry such as LPT1 can be
    // mapped to a network printer.
    const bool network = TPrinterPort::IsNetwork(target);
    if (network) {
        lines << QStringLiteral("Destino: ") + target << QStringLiteral("Impressora de rede");
    } else {
        lines << QStringLiteral("Destino: ") + target +
                     (QFileInfo::exists(target) ? QString()
                                                : QStringLiteral(" (não existe neste computador)"));
        if (const QString description = PortDevices::Describe(target); !description.isEmpty())
            lines << QStringLiteral("Aparelho: ") + description;
    }
    if (!TPrinterPort::DefaultDevice(port).isEmpty())
        lines << (TPrinterPort::ConfiguredDevice(port).isEmpty()
                      ? QStringLiteral("Padrão do sistema para a porta")
                      : QStringLiteral("Configurada em Portas…"));
    // A null key means the port has no speed setting. A port mapped to the network gets no speed
    // line even when it has one.
    if (const IntKey* key = SettingsKeys::Velocidade(port); key && !network) {
        // An invalid speed becomes a line naming its setting, so the lines already gathered are
        // still shown.
        try {
            const int speed = TPrinterPort::LineSpeed(port);
            lines << (speed == 0 ? QStringLiteral("Velocidade: a da linha, sem alteração")
                                 : QStringLiteral("Velocidade: %1 bps").arg(speed));
        } catch (const AppError&) {
            lines << QStringLiteral("Velocidade: inválida em ") + key->Name();
        }
    }
    return lines;
}

QString PortListText(const QString& port)
{
    QString target = PortDestination(port);
    if (target.isEmpty())
        return port;
    if (TPrinterPort::IsNetwork(target))
        target.remove(0, target.indexOf(QLatin1String("://")) + 3);
    else if (port == QLatin1String("FILE"))
        target = QFileInfo(target).fileName();
    return port + QStringLiteral(" → ") + target;
}

const QStringList& PrnPortas()
{
    // PortIndexOf returns positions in this order, so moving an entry changes what an index means.
    static const QStringList ports{"LPT1", "LPT2", "LPT3", "LPT4", "COM1",
                                   "COM2", "COM3", "COM4", "FILE"};
    return ports;
}

// Case is ignored but spaces are not: "com1" gives 4, "FILE" gives 8, and an empty text gives -1.
int PortIndexOf(const QString& text)
{
    const QString wanted = UpperCaseAccents(text);
    const QStringList& ports = PrnPortas();
    for (int i = 0; i < ports.size(); ++i)
        if (ports[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
