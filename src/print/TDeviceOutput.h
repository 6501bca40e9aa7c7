#pragma once

#include "print/TDescriptorOutput.h"

#include <memory>

// The device the settings name for a parallel or serial port: a character device (a serial
// line is put in raw mode; read too where allowed, so that its printer can answer) or a FIFO.
// Anything else there is refused, and nothing is ever created or emptied.
class TDeviceOutput : public TDescriptorOutput
{
public:
    // lineSpeed: a serial line's speed in bits per second, 0 to leave it as it is.
    // Raises AppError with a line for the operator (the device and why) when it does not open.
    static std::unique_ptr<TDirectOutput> Open(const QString& device, const QString& port,
                                               int lineSpeed = 0);

private:
    using TDescriptorOutput::TDescriptorOutput;
};
