/*
 * Turns what is entered for each printer port into the form the settings keep, and reads and
 * writes that form. Check passes each row through DeviceToStore and then SpeedToStore, noting the
 * first failure. Save gives up on such a failure before touching any key, otherwise compares the
 * checked rows with a fresh Load and writes just the differences. Port names tie it together: they
 * select the settings keys and match typed rows to loaded ones.
 */
#include "print/PortSettings.h"

#include "common/AppError.h"
#include "print/PortDevices.h"
#include "print/TPrinterPort.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QFile>
#include <sys/stat.h>

namespace {

QString Named(const QString& port, const QString& message)
{
    return QStringLiteral("Porta %1: %2").arg(port, message);
}

// 0 and nothing mean the same to the print: the line keeps its speed.
QString SpeedAsRead(const QString& stored)
{
    const QString text = stored.trimmed();
    return text == QLatin1String("0") ? QString() : text;
}

} // namespace

const QStringList& PortSettings::Ports()
{
    static const QStringList ports{"LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2", "COM3", "COM4"};
    return ports;
}

bool PortSettings::IsSerial(const QString& port)
{
    return SettingsKeys::Velocidade(port) != nullptr;
}

QList<PortSetting> PortSettings::Load()
{
    const SettingsReadScope oneLook;
    QList<PortSetting> rows;
    for (const QString& port : Ports()) {
        PortSetting row{port, ConfigRead(SettingsKeys::Dispositivo(port)).trimmed(), {}};
        if (const IntKey* speed = SettingsKeys::Velocidade(port))
            row.speed = SpeedAsRead(ConfigRead(speed->Name()));
        rows.append(row);
    }
    return rows;
}

QString PortSettings::DeviceToStore(const QString& port, const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QString();
    if (text.startsWith(u'/')) {
        struct stat info
        {};
        // stat follows links, so a link is judged by its target. A path that cannot be looked up
        // is kept unexamined, so a port can be set up while its printer is unplugged.
        if (::stat(QFile::encodeName(text).constData(), &info) == 0)
            TPrinterPort::RequirePrinterKind(port, text, info.st_mode);
        return text;
    }
    // Catches a path without its leading slash, such as dev/usb/lp0, before the address parser
    // sees it, so that the message speaks of paths.
    if (text.contains(u'/') && !text.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        throw AppError(Named(port, QStringLiteral("o dispositivo \"%1\" deve ser escrito a partir "
                                                  "da raiz, como /dev/usb/lp0 ou /dev/ttyUSB0.")
                                       .arg(text)));
    try {
        return PortDevices::ParseNetworkAddress(text);
    } catch (const AppError& problem) {
        throw AppError(Named(port, problem.message()));
    }
}

QString PortSettings::SpeedToStore(const QString& port, const QString& typed)
{
    const QString text = SpeedAsRead(typed);
    if (text.isEmpty())
        return QString();
    bool ok = false;
    const int speed = text.toInt(&ok);
    // Any speed but empty or 0 is refused for a parallel port, even a listed one. Storing the
    // parsed number evens out spellings: 09600 becomes 9600.
    if (ok && IsSerial(port) && TPrinterPort::LineSpeeds().contains(speed))
        return QString::number(speed);
    throw AppError(Named(port, QStringLiteral("a velocidade \"%1\" não é uma velocidade de linha "
                                              "serial; escolha uma da lista.")
                                   .arg(text)));
}

PortSettingsCheck PortSettings::Check(const QList<PortSetting>& typed)
{
    PortSettingsCheck check;
    for (const PortSetting& row : typed) {
        PortSetting stored{row.port, {}, {}};
        // Still false in the handler when the device raised, true when the speed did.
        bool deviceRead = false;
        try {
            stored.device = DeviceToStore(row.port, row.device);
            deviceRead = true;
            stored.speed = SpeedToStore(row.port, row.speed);
        } catch (const AppError& wrong) {
            if (check.wrongRow < 0) {
                // The row is not appended yet, so the size is its index: the third row gets 2.
                check.wrongRow = int(check.rows.size());
                check.wrongDevice = !deviceRead;
                check.message = wrong.message();
            }
        }
        // A wrong row is appended too, its failed fields empty, to keep positions aligned with
        // typed.
        check.rows.append(stored);
    }
    return check;
}

void PortSettings::Save(const QList<PortSetting>& typed)
{
    const PortSettingsCheck check = Check(typed);
    if (check.wrongRow >= 0)
        throw AppError(check.message);
    const QList<PortSetting> before = Load();
    for (const PortSetting& row : check.rows) {
        const auto was = std::find_if(before.begin(), before.end(),
                                      [&](const PortSetting& b) { return b.port == row.port; });
        if (was == before.end())
            continue;
        if (row.device != was->device)
            ConfigWrite(SettingsKeys::Dispositivo(row.port), row.device);
        const IntKey* speed = SettingsKeys::Velocidade(row.port);
        // A stored speed of 0 loads as empty and so equals an empty row, which leaves that 0 in
        // place.
        if (speed && row.speed != was->speed)
            ConfigWrite(speed->Name(), row.speed);
    }
}
