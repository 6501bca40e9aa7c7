#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// Where the bytes of direct mode go. Bytes may be kept until Close; a failed write or close
// raises the input/output error naming the port.
class TDirectOutput
{
public:
    virtual ~TDirectOutput() = default;
    TDirectOutput(const TDirectOutput&) = delete;
    TDirectOutput& operator=(const TDirectOutput&) = delete;

    virtual void Write(const QByteArray& bytes) = 0;
    // Sends what is kept and confirms that the destination took it.
    virtual void Close() = 0;

    // The output of a port as the driver normalises it: FILE.TXT in the data folder, a network
    // printer (tcp://), the device the settings name for a parallel or serial port, or else
    // the port's device or file path used as it is. Null when it cannot be opened, with
    // *failure saying why in a line for the operator: the device, file or address and the
    // reason, or the refused link.
    static std::unique_ptr<TDirectOutput> Open(const QString& port, QString* failure);

protected:
    TDirectOutput() = default;
};
