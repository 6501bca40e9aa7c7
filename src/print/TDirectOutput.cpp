/*
 * Picks the output that carries a port's bytes from the port's name and settings, and tells
 * separately, without opening anything, whether a printer there might answer.
 */
#include "print/TDirectOutput.h"

#include "common/AppError.h"
#include "print/TDeviceOutput.h"
#include "print/TFileOutput.h"
#include "print/TNetworkOutput.h"
#include "print/TPrinterPort.h"

#include <QFile>
#include <sys/stat.h>

std::unique_ptr<TDirectOutput> TDirectOutput::Open(const QString& port)
{
    if (port == TPrinterPort::FileTxt())
        return TFileOutput::Open(TPrinterPort::FileTxtPath(), port, TFileOutput::InDataFolder);
    const QString target = TPrinterPort::Target(port);
    if (TPrinterPort::IsNetwork(target))
        return TNetworkOutput::Open(target, port);
    const int speed = TPrinterPort::LineSpeed(port);
    // Only a device named in the settings gets TDeviceOutput's refusal of other kinds of file; the
    // remaining targets open through TFileOutput.
    if (!TPrinterPort::ConfiguredDevice(port).isEmpty())
        return TDeviceOutput::Open(target, port, speed);
    return TFileOutput::Open(target, port, TFileOutput::AsGiven, speed);
}

bool TDirectOutput::MayAnswer(const QString& port)
{
    if (port == TPrinterPort::FileTxt())
        return false;
    const QString target = TPrinterPort::Target(port);
    if (TPrinterPort::IsNetwork(target))
        return true;
    struct stat info
    {};
    // stat follows links, so a link to a character device counts; a target that cannot be looked
    // at gives false.
    return ::stat(QFile::encodeName(target).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}
