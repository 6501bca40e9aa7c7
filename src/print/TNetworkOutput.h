#pragma once

#include "print/TDescriptorOutput.h"

#include <memory>

// A network receipt printer at tcp://HOST:PORT (raw TCP). A printer that stops reading fails
// the print after a while instead of freezing the window, and Close waits a few seconds for
// the printer to close its side: a reset or a read error in that time fails the print as a
// write error does. A printer that answered a status request after the last byte has taken
// the print, and Close does not wait for it. Nothing waits on the other side's delayed
// acknowledgements: the program's writes go out at once, and its acknowledgements too while it
// reads the printer's answers.
class TNetworkOutput : public TDescriptorOutput
{
public:
    // Raises AppError with the address and why it could not be reached.
    static std::unique_ptr<TDirectOutput> Open(const QString& address, const QString& port);

    // Test seam: the wait for a network printer's close; below 0 restores the default.
    static void SetNetworkCloseWait(int milliseconds);
    // Test seam: the wait for a network printer to accept the connection; below 0 restores
    // the default.
    static void SetConnectTimeout(int milliseconds);

protected:
    ssize_t WriteSome(const char* data, size_t size) override;
    int AwaitDelivery() override;
    void Acknowledge() override;

private:
    using TDescriptorOutput::TDescriptorOutput;
};
