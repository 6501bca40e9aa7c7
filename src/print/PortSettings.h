#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One printer port as the ports window shows it and the settings file keeps it.
struct PortSetting
{
    // LPT1 .. LPT4, COM1 .. COM4.
    QString port;
    // DispositivoLPT1 .. DispositivoCOM4: empty for the port's own device, else a device path
    // or a network printer's tcp://HOST:PORT; as typed, before Check.
    QString device;
    // VelocidadeCOM1 .. VelocidadeCOM4: a serial line's speed in bits per second, empty to leave
    // the line as it is; always empty for a parallel port.
    QString speed;
};

// What Check found: the rows in the form the settings keep them, or the first wrong one.
struct PortSettingsCheck
{
    QList<PortSetting> rows;
    // The position of the first wrong row, -1 when all are right.
    int wrongRow = -1;
    // Whether it is its device that is wrong, rather than its speed.
    bool wrongDevice = false;
    // Why it is wrong, naming its port.
    QString message;
};

// The settings of the printer ports, read and written with the keys the print reads, so that a
// file written by hand and one written by the ports window are the same to both.
class PortSettings
{
public:
    // The ports whose device the settings can change: LPT1 .. LPT4, COM1 .. COM4.
    static const QStringList& Ports();
    static bool IsSerial(const QString& port);

    // Every port of Ports() as the settings file holds it.
    static QList<PortSetting> Load();

    // What was typed for port's device, in the form the settings keep: empty for the port's
    // own device, a path from the root as it is (refused when it names something that is no
    // printer, as the print would refuse it), a network address as tcp://HOST:PORT. Raises
    // AppError naming the port when it is none of them.
    static QString DeviceToStore(const QString& port, const QString& typed);
    // A serial port's speed as typed, empty or 0 for none; raises AppError naming the port
    // when it is no speed of TPrinterPort::LineSpeeds.
    static QString SpeedToStore(const QString& port, const QString& typed);

    static PortSettingsCheck Check(const QList<PortSetting>& typed);
    // Checks every row, then writes the keys whose value differs from the file's, so that a
    // port left as it was keeps its line as written by hand. Nothing is written when a row is
    // wrong. Raises AppError with the first wrong row's message, or the write's error.
    static void Save(const QList<PortSetting>& typed);
};
