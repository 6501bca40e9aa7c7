#pragma once

#include <QList>
#include <QString>
#include <sys/types.h>

// Where the bytes of a printer port go on this system. LPT1..LPT4 and COM1..COM4 map to
// their devices unless the settings name another device or a network printer for them;
// any other name is a file or device path used as it is.
class TPrinterPort
{
public:
    // The port of a print job rather than of direct output.
    static QString None() { return QStringLiteral("NONE"); }
    // The port of the text file in the data folder, and where that file is.
    static QString FileTxt() { return QStringLiteral("FILE.TXT"); }
    static QString FileTxtPath();

    static bool IsNetwork(const QString& target);
    static QString Target(const QString& port);
    // The device of a parallel or serial port when the settings name none for it; empty for
    // any other name.
    static QString DefaultDevice(const QString& port);
    // The line speed the settings set for serial port (VelocidadeCOM1 .. VelocidadeCOM4), 0 to
    // leave the line as it is, as for any other port. A number outside the key's range or not
    // a speed of LineSpeeds raises AppError naming the key, the value and the file.
    static int LineSpeed(const QString& port);
    // The speeds a serial line can be set to, in bits per second, slowest first.
    static const QList<int>& LineSpeeds();
    // The device the settings name for port (DispositivoLPT1 .. DispositivoCOM4), empty when
    // they name none or port is no parallel or serial port.
    static QString ConfiguredDevice(const QString& port);
    // Raises AppError, with the operator's message naming the device, the port and its key,
    // unless a file of the given type (st_mode) may stand for port's configured device: a
    // character device or a FIFO.
    static void RequirePrinterKind(const QString& port, const QString& device, mode_t mode);
    // Raises RequirePrinterKind's error when port's configured device exists and is not a
    // printer, and LineSpeed's for a speed it cannot set; a missing device is left to the
    // opening, which names it.
    static void CheckDevice(const QString& port);
};
