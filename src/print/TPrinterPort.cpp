/*
 * Turns a port name into the path or address that receives the bytes, and checks a configured
 * device before use. The names LPT1 to LPT4 and COM1 to COM4 are looked up, first in the settings
 * and then among the built-in device paths; Target passes other names through unchanged.
 * CheckDevice joins the two checks, serial speed first and then file type. Apart from the fixed
 * speed list, nothing is kept between calls.
 */
#include "print/TPrinterPort.h"

#include "common/AppError.h"
#include "common/AppInfo.h"
#include "settings/SettingRanges.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// The port's number 1..4 when the name is that of a parallel or serial port, else 0.
int PortNumber(const QString& port, QLatin1StringView prefix)
{
    // The length test keeps at(3) below in range and turns away names such as LPT10. Case matters:
    // lpt1 gives 0, so Target treats it as a plain path.
    if (port.size() != 4 || !port.startsWith(prefix))
        return 0;
    const QChar digit = port.at(3);
    // COM3 gives 3, while COM0 and COM5 give 0, which callers read as not mapped.
    return digit >= u'1' && digit <= u'4' ? digit.unicode() - u'0' : 0;
}

bool IsMappedPort(const QString& port)
{
    return PortNumber(port, QLatin1StringView("LPT")) > 0 ||
           PortNumber(port, QLatin1StringView("COM")) > 0;
}

QString KindName(mode_t mode)
{
    if (S_ISREG(mode))
        return QStringLiteral("é um arquivo comum");
    if (S_ISDIR(mode))
        return QStringLiteral("é uma pasta");
    if (S_ISBLK(mode))
        return QStringLiteral("é um dispositivo de bloco (um disco)");
    if (S_ISSOCK(mode))
        return QStringLiteral("é um soquete local");
    return QStringLiteral("é de um tipo desconhecido");
}

} // namespace

QString TPrinterPort::FileTxtPath()
{
    return AppPath() + FileTxt();
}

bool TPrinterPort::IsNetwork(const QString& target)
{
    return target.startsWith(QLatin1String("tcp://"));
}

QString TPrinterPort::ConfiguredDevice(const QString& port)
{
    if (!IsMappedPort(port))
        return QString();
    // Trimming makes a value of blanks count as unset, so Target falls back to the default device.
    return GetConfigStr(SettingsKeys::Dispositivo(port), QString()).trimmed();
}

QString TPrinterPort::Target(const QString& port)
{
    if (!IsMappedPort(port))
        return port;
    const QString device = ConfiguredDevice(port);
    return device.isEmpty() ? DefaultDevice(port) : device;
}

QString TPrinterPort::DefaultDevice(const QString& port)
{
    const int lpt = PortNumber(port, QLatin1StringView("LPT"));
    const int com = PortNumber(port, QLatin1StringView("COM"));
    // Ports count from 1 and devices from 0, so COM1 is /dev/ttyS0.
    if (com > 0)
        return QStringLiteral("/dev/ttyS%1").arg(com - 1);
    if (lpt == 0)
        return QString();
    // USB printers, the common case today, have their own device names.
    const QString usb = QStringLiteral("/dev/usb/lp%1").arg(lpt - 1);
    // Looked up at each call, so plugging in a USB printer can change the answer. The /dev/lp path
    // is returned without testing that it exists.
    return QFileInfo::exists(usb) ? usb : QStringLiteral("/dev/lp%1").arg(lpt - 1);
}

int TPrinterPort::LineSpeed(const QString& port)
{
    const IntKey* key = SettingsKeys::Velocidade(port);
    if (!key)
        return 0;
    const int speed = ReadSettingInRange(*key, 0);
    // Zero must pass before the search because the list does not hold it. A number between two
    // speeds, such as 10000, is refused rather than rounded.
    if (speed == 0 || LineSpeeds().contains(speed))
        return speed;
    throw AppError(QStringLiteral("A configuração %1=%2 do arquivo %3 não é uma velocidade de "
                                  "linha serial. Use 9600, 19200, 38400, 57600 ou 115200, por "
                                  "exemplo, ou apague a linha para manter a velocidade da linha.")
                       .arg(key->Name())
                       .arg(speed)
                       .arg(QDir::toNativeSeparators(ConfigFileName())));
}

const QList<int>& TPrinterPort::LineSpeeds()
{
    // Those a serial line of this system takes (termios).
    static const QList<int> speeds{
        50,     75,     110,     134,     150,     200,     300,     600,     1200,    1800,
        2400,   4800,   9600,    19200,   38400,   57600,   115200,  230400,  460800,  500000,
        576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
    return speeds;
}

void TPrinterPort::RequirePrinterKind(const QString& port, const QString& device, mode_t mode)
{
    if (S_ISCHR(mode) || S_ISFIFO(mode))
        return;
    throw AppError(
        QStringLiteral("O dispositivo %1 da porta %2 (%3) não é uma impressora: %4. Use um "
                       "dispositivo de caractere, um FIFO ou tcp://ENDEREÇO:PORTA.")
            .arg(device, port, SettingsKeys::Dispositivo(port), KindName(mode)));
}

void TPrinterPort::CheckDevice(const QString& port)
{
    // Called only for its error. It comes before the early return, so a bad speed is reported even
    // for a network target or an unset device.
    LineSpeed(port);
    const QString device = ConfiguredDevice(port);
    if (device.isEmpty() || IsNetwork(device))
        return;
    struct stat info
    {};
    // stat follows symbolic links, so a link is judged by the device it points to. Any failure of
    // stat, not just a missing file, ends the check quietly.
    if (::stat(QFile::encodeName(device).constData(), &info) != 0)
        return;
    RequirePrinterKind(port, device, info.st_mode);
}
