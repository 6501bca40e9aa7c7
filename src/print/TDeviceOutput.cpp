#include "print/TDeviceOutput.h"

#include "print/TPrinterPort.h"

#include <cerrno>
#include <sys/stat.h>

std::unique_ptr<TDirectOutput> TDeviceOutput::Open(const QString& device, const QString& port,
                                                   QString* failure, int lineSpeed)
{
    // Named before opening: a directory would otherwise only say "is a directory".
    if (const mode_t mode = ModeOf(device)) {
        *failure = TPrinterPort::DeviceKindError(port, device, mode);
        if (!failure->isEmpty())
            return nullptr;
    }
    FileDescriptor fd(OpenPath(device, 0));
    if (!fd.Valid()) {
        *failure = device + QStringLiteral(": ") + PathFailure(device, errno);
        return nullptr;
    }
    // The device may have been replaced since it was looked at.
    struct stat info
    {};
    if (fstat(fd.Get(), &info) == 0) {
        *failure = TPrinterPort::DeviceKindError(port, device, info.st_mode);
        if (!failure->isEmpty())
            return nullptr;
    }
    if (!FinishOpening(fd, device, lineSpeed, failure))
        return nullptr;
    return std::unique_ptr<TDirectOutput>(new TDeviceOutput(std::move(fd), port));
}
