#include "print/PrintingService.h"

#include "common/Seams.h"

#include <QPrinterInfo>
#include <cups/cups.h>
#include <cups/ppd.h>
#include <optional>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

struct PrinterListFake
{
    QStringList printers;
    QString defaultPrinter;
};

std::optional<PrinterListFake> g_printerList;
std::function<QStringList(const QString&)> g_driverInfo;
const bool g_seam = RegisterSeam([] {
    g_printerList.reset();
    g_driverInfo = nullptr;
});

QString DestOption(const cups_dest_t* dest, const char* name)
{
    return QString::fromUtf8(cupsGetOption(name, dest->num_options, dest->options));
}

QString Environment()
{
    utsname u{};
    if (uname(&u) != 0)
        return {};
    return QString::fromLocal8Bit(u.sysname) + u' ' + QString::fromLocal8Bit(u.machine);
}

// The PPD's own file name, as the driver's data file; empty for a queue without a PPD
// (a raw queue or a driverless one).
// libcups marks its PPD calls deprecated in favour of IPP attributes, which do not carry
// the PPD's file name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
QString PpdFileName(const QByteArray& printer)
{
    char path[1024] = "";
    time_t modified = 0;
    if (cupsGetPPD3(CUPS_HTTP_DEFAULT, printer.constData(), &modified, path, sizeof path) !=
        HTTP_STATUS_OK)
        return {};
    QString name;
    if (ppd_file_t* ppd = ppdOpenFile(path)) {
        name = QString::fromUtf8(ppd->pcfilename ? ppd->pcfilename : "");
        ppdClose(ppd);
    }
    unlink(path);
    return name;
}
#pragma GCC diagnostic pop

QStringList CupsDriverInfo(const QString& printerName)
{
    const QByteArray name = printerName.toUtf8();
    cups_dest_t* dest =
        name.trimmed().isEmpty() ? nullptr : cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
    if (!dest)
        return {QStringLiteral("Sem informações = 0")};
    // CUPS has no driver version of its own; the version of the printing interface that
    // serves the driver stands for it.
    const QStringList lines{
        QStringLiteral("Versão: %1").arg(CUPS_VERSION_MAJOR * 100 + CUPS_VERSION_MINOR),
        DestOption(dest, "printer-make-and-model"),
        Environment(),
        DestOption(dest, "device-uri"),
        PpdFileName(name),
        QString::fromUtf8(cupsServer()),
    };
    cupsFreeDests(1, dest);
    return lines;
}

} // namespace

QStringList InstalledPrinterNames()
{
    return g_printerList ? g_printerList->printers : QPrinterInfo::availablePrinterNames();
}

QString DefaultPrinterName()
{
    return g_printerList ? g_printerList->defaultPrinter : QPrinterInfo::defaultPrinterName();
}

QStringList PrinterDriverInfo(const QString& printerName)
{
    return g_driverInfo ? g_driverInfo(printerName) : CupsDriverInfo(printerName);
}

void SetPrinterListForTesting(const QStringList& printers, const QString& defaultPrinter)
{
    g_printerList = PrinterListFake{printers, defaultPrinter};
}

void ClearPrinterListForTesting()
{
    g_printerList.reset();
    g_driverInfo = nullptr;
}

void SetDriverInfoForTesting(std::function<QStringList(const QString&)> query)
{
    g_driverInfo = std::move(query);
}
