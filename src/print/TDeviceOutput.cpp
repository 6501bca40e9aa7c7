#include "print/TDeviceOutput.h"

#include "common/AppError.h"
#include "print/TPrinterPort.h"

#include <cerrno>
#include <sys/stat.h>

std::unique_ptr<TDirectOutput> TDeviceOutput::Open(const QString& device, const QString& port,
                                                   int lineSpeed)
{
    // Named before opening: a directory would otherwise only say "is a directory".
    if (const mode_t mode = ModeOf(device))
        TPrinterPort::RequirePrinterKind(port, device, mode);
    FileDescriptor fd(OpenPath(device, 0));
    if (!fd.Valid())
        throw AppError(device + QStringLiteral(": ") + PathFailure(device, errno));
    // The device may have been replaced since it was looked at.
    struct stat info
    {};
    if (fstat(fd.Get(), &info) == 0)
        TPrinterPort::RequirePrinterKind(port, device, info.st_mode);
    FinishOpening(fd, device, lineSpeed);
    return std::unique_ptr<TDirectOutput>(new TDeviceOutput(std::move(fd), port));
}
