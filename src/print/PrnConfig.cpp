#include "print/PrnConfig.h"

#include "common/AppError.h"
#include "common/TextUtils.h"
#include "print/PortDevices.h"
#include "print/PrinterStatus.h"
#include "print/TClassPrinter.h"
#include "print/TPrinterPort.h"
#include "print/TStatusRequests.h"
#include "settings/SettingRanges.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>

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
                      ? QStringLiteral("Definido por: padrão do sistema")
                      : QStringLiteral("Definido por: ") + SettingsKeys::Dispositivo(port));
    if (const IntKey* key = SettingsKeys::Velocidade(port); key && !network) {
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
