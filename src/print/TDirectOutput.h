#pragma once

#include "print/PrinterStatus.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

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

    // Whether a printer behind the output can answer a status request: a network printer, or a
    // character device that opened for reading too. Files and FIFOs never answer.
    virtual bool CanAnswer() const { return false; }
    // Sends what is kept (raising a failed write as Write does), then the three status requests,
    // and waits for the answers at most waitMs after the printer last took a byte. nullopt when
    // the output cannot answer, a request did not go out, or fewer than three answers came. An
    // answer to requests sent after the last byte shows that the printer took them all, so
    // Close then does not wait for it.
    virtual std::optional<PrinterStatus> AskStatus(int /*waitMs*/) { return std::nullopt; }

    // The output of a port as the driver normalises it: FILE.TXT in the data folder, a network
    // printer (tcp://), the device the settings name for a parallel or serial port, or else
    // the port's device or file path used as it is. Raises AppError when it cannot be opened,
    // with a line for the operator: the device, file or address and the reason, or the
    // refused link.
    static std::unique_ptr<TDirectOutput> Open(const QString& port);
    // Whether the output Open would give for port may answer a status request, looked at
    // without opening anything: a network printer or a character device.
    static bool MayAnswer(const QString& port);

protected:
    TDirectOutput() = default;
};
