#include "print/TDirectOutput.h"

#include "print/TDeviceOutput.h"
#include "print/TFileOutput.h"
#include "print/TNetworkOutput.h"
#include "print/TPrinterPort.h"

#include <QFile>
#include <sys/stat.h>

std::unique_ptr<TDirectOutput> TDirectOutput::Open(const QString& port, QString* failure)
{
    if (port == TPrinterPort::FileTxt())
        return TFileOutput::Open(TPrinterPort::FileTxtPath(), port, TFileOutput::InDataFolder,
                                 failure);
    const QString target = TPrinterPort::Target(port);
    if (TPrinterPort::IsNetwork(target))
        return TNetworkOutput::Open(target, port, failure);
    if (!TPrinterPort::ConfiguredDevice(port).isEmpty())
        return TDeviceOutput::Open(target, port, failure);
    return TFileOutput::Open(target, port, TFileOutput::AsGiven, failure);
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
    return ::stat(QFile::encodeName(target).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}
