#pragma once

#include <QByteArray>
#include <QString>

// What a test print to a port came to, in the technician's words.
struct PortTestOutcome
{
    // Whether the destination took every byte of the test.
    bool received = false;
    // "A impressora recebeu o teste." and what the printer answered, or "A impressora não
    // recebeu o teste: " and why.
    QString message;
};

// A short text printed to a port's destination as the ports window has it on screen, saved or
// not, to see whether the printer is there and takes it.
class PortTest
{
public:
    // The test of port to device in the form the settings keep it (empty for the port's own
    // device, a path or tcp://HOST:PORT), a serial line at speed (0 leaves it as it is). Reads
    // the settings (whether printers are asked their status, PrnStatus) and the clock here, so
    // that Run needs neither.
    static PortTest Prepare(const QString& port, const QString& device, int speed);

    // Where the test goes: a device path or a network address.
    const QString& Target() const { return FTarget; }
    // The bytes of the test: a few lines in the receipt printers' code page 860, then blank
    // lines to bring them above the tear bar and the paper cut (CorteParcial).
    const QByteArray& Bytes() const { return FBytes; }

    // Opens the destination, sends the test, asks the printer its status when it can answer
    // and the settings allow, and closes it. Touches no setting and no window, so it may run
    // on a thread of its own; a network printer that does not answer takes a few seconds.
    PortTestOutcome Run() const;

private:
    QString FPort;
    QString FTarget;
    int FSpeed = 0;
    bool FAskStatus = true;
    int FStatusWaitMs = 0;
    QByteArray FBytes;
};
