#include "print/TPrinterPort.h"

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QFileInfo>

namespace {

// The port's number 1..4 when the name is that of a parallel or serial port, else 0.
int PortNumber(const QString& port, QLatin1StringView prefix)
{
    if (port.size() != 4 || !port.startsWith(prefix))
        return 0;
    const QChar digit = port.at(3);
    return digit >= u'1' && digit <= u'4' ? digit.unicode() - u'0' : 0;
}

} // namespace

bool TPrinterPort::IsNetwork(const QString& target)
{
    return target.startsWith(QLatin1String("tcp://"));
}

QString TPrinterPort::Target(const QString& port)
{
    const int lpt = PortNumber(port, QLatin1StringView("LPT"));
    const int com = PortNumber(port, QLatin1StringView("COM"));
    if (lpt == 0 && com == 0)
        return port;

    const QString device = GetConfigStr(SettingsKeys::Dispositivo(port), QString()).trimmed();
    if (!device.isEmpty())
        return device;
    if (com > 0)
        return QStringLiteral("/dev/ttyS%1").arg(com - 1);
    // USB printers, the common case today, have their own device names.
    const QString usb = QStringLiteral("/dev/usb/lp%1").arg(lpt - 1);
    return QFileInfo::exists(usb) ? usb : QStringLiteral("/dev/lp%1").arg(lpt - 1);
}
