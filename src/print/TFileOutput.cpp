/*
 * Opens a path by the route its place calls for, finishes the descriptor's setup with the line
 * speed and hands it to a new output.
 */
#include "print/TFileOutput.h"

#include "common/AppError.h"
#include "common/DataFileLink.h"

#include <cerrno>
#include <fcntl.h>

std::unique_ptr<TDirectOutput> TFileOutput::Open(const QString& path, const QString& name,
                                                 Place place, int lineSpeed)
{
    // /dev/lp0 gets O_TRUNC alone, while /tmp/out.txt also gets O_CREAT and is made when absent.
    int flags = O_TRUNC;
    if (!path.startsWith(QLatin1String("/dev/")))
        flags |= O_CREAT;
    int opened = -1;
    if (place == InDataFolder) {
        opened = OpenDataFile(path, PathOpenFlags() | flags, 0666);
    } else {
        // A port's device path (LPT1's /dev/usb/lp0) may answer status requests.
        opened = OpenPath(path, flags);
    }
    if (opened == -1)
        throw AppError(path + QStringLiteral(": ") + PathFailure(path, errno));
    FileDescriptor fd(opened);
    FinishOpening(fd, path, lineSpeed);
    return std::unique_ptr<TDirectOutput>(new TFileOutput(std::move(fd), name));
}
