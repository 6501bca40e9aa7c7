#pragma once

#include <QList>
#include <QString>

// A device of this computer that a printer port may send its bytes to.
struct PortDevice
{
    // As the program opens it, e.g. /dev/usb/lp0.
    QString path;
    // What the system says the device is, e.g. "EPSON TM-T20II"; empty when it does not say.
    QString description;
};

// The printer and serial devices of this computer, and the network printer addresses a
// technician types, for the ports window and the destination dialog.
class PortDevices
{
public:
    // The character devices under devRoot that a receipt printer may sit behind, in this order:
    // USB printers (usb/lp*), parallel printers (lp*), USB serial adapters (ttyUSB*, ttyACM*)
    // and the board's serial ports (ttyS*), each kind by number. Anything else under those
    // names, such as a plain file left by a print to a missing device, is no printer and is
    // not listed. The kernel makes a ttyS device for every serial port it could drive, so one
    // is listed only when sysRoot gives it a port type; where sysRoot does not know it at all
    // (no sysfs, a container) it is listed, as hiding a real port would be worse.
    static QList<PortDevice> Discover(const QString& devRoot, const QString& sysRoot);
    // The same under the computer's own /dev and /sys, or what a test set instead.
    static QList<PortDevice> Discover();

    // What sysRoot says of the device at path, a path under devRoot or a link to one: the USB
    // maker and product of a USB printer or serial adapter (or what the printer's IEEE 1284
    // identity names), empty when it says nothing.
    static QString Describe(const QString& path, const QString& devRoot, const QString& sysRoot);
    static QString Describe(const QString& path);

    // Test seam: where Discover() and Describe(path) look; empty texts restore /dev and /sys.
    static void SetRootsForTesting(const QString& devRoot, const QString& sysRoot);

    // The stored form, tcp://HOST:PORT, of a network printer's address as a technician types
    // it: HOST or HOST:PORT (the port 9100 when none is given), HOST an IPv4 address, a
    // name, or an IPv6 address in brackets; a leading tcp:// is allowed. Blanks around it are
    // ignored. Anything else raises AppError saying in Portuguese what is wrong with it.
    static QString ParseNetworkAddress(const QString& typed);
    // The port of network receipt printers when an address gives none.
    static constexpr int DefaultNetworkPort = 9100;
};
