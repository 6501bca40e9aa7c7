#include "print/TFileOutput.h"

#include "common/AppError.h"
#include "common/DataFileLink.h"

#include <cerrno>
#include <fcntl.h>

std::unique_ptr<TDirectOutput> TFileOutput::Open(const QString& path, const QString& name,
                                                 Place place, QString* failure, int lineSpeed)
{
    int flags = O_TRUNC;
    if (!path.startsWith(QLatin1String("/dev/")))
        flags |= O_CREAT;
    int opened = -1;
    if (place == InDataFolder) {
        try {
            opened = OpenDataFile(path, PathOpenFlags() | flags, 0666);
        } catch (const AppError& refused) {
            *failure = refused.message();
            return nullptr;
        }
    } else {
        // A port's device path (LPT1's /dev/usb/lp0) may answer status requests.
        opened = OpenPath(path, flags);
    }
    if (opened == -1) {
        *failure = path + QStringLiteral(": ") + PathFailure(path, errno);
        return nullptr;
    }
    FileDescriptor fd(opened);
    if (!FinishOpening(fd, path, lineSpeed, failure))
        return nullptr;
    return std::unique_ptr<TDirectOutput>(new TFileOutput(std::move(fd), name));
}
