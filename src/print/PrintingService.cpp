#include "print/PrintingService.h"

#include "common/Seams.h"

#include <QPrinterInfo>
#include <cups/cups.h>
#include <cups/ppd.h>
#include <dlfcn.h>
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

// libcups is opened at the first look at a driver, not at every start: with the libraries
// it brings (TLS, Kerberos, service discovery) it made the window wait some 13 ms more.
// libcups marks its PPD calls deprecated in favour of IPP attributes, which do not carry
// the PPD's file name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct CupsLibrary
{
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsServer) server = nullptr;
    decltype(&cupsGetPPD3) getPPD3 = nullptr;
    decltype(&ppdOpenFile) openPpd = nullptr;
    decltype(&ppdClose) closePpd = nullptr;

    // Null when the library or one of its calls is missing.
    static const CupsLibrary* Get()
    {
        static const std::optional<CupsLibrary> library = Open();
        return library ? &*library : nullptr;
    }

private:
    static std::optional<CupsLibrary> Open()
    {
        void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return std::nullopt;
        CupsLibrary cups;
        bool complete = true;
        const auto resolve = [&](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            complete = complete && function;
        };
        resolve(cups.getNamedDest, "cupsGetNamedDest");
        resolve(cups.freeDests, "cupsFreeDests");
        resolve(cups.getOption, "cupsGetOption");
        resolve(cups.server, "cupsServer");
        resolve(cups.getPPD3, "cupsGetPPD3");
        resolve(cups.openPpd, "ppdOpenFile");
        resolve(cups.closePpd, "ppdClose");
        // Kept open for the rest of the run: the calls are used again.
        return complete ? std::optional(cups) : std::nullopt;
    }
};
#pragma GCC diagnostic pop

QString DestOption(const CupsLibrary& cups, const cups_dest_t* dest, const char* name)
{
    return QString::fromUtf8(cups.getOption(name, dest->num_options, dest->options));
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
QString PpdFileName(const CupsLibrary& cups, const QByteArray& printer)
{
    char path[1024] = "";
    time_t modified = 0;
    if (cups.getPPD3(CUPS_HTTP_DEFAULT, printer.constData(), &modified, path, sizeof path) !=
        HTTP_STATUS_OK)
        return {};
    QString name;
    if (ppd_file_t* ppd = cups.openPpd(path)) {
        name = QString::fromUtf8(ppd->pcfilename ? ppd->pcfilename : "");
        cups.closePpd(ppd);
    }
    unlink(path);
    return name;
}

QStringList CupsDriverInfo(const QString& printerName)
{
    const QByteArray name = printerName.toUtf8();
    const CupsLibrary* cups = CupsLibrary::Get();
    cups_dest_t* dest = !cups || name.trimmed().isEmpty()
                            ? nullptr
                            : cups->getNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
    if (!dest)
        return {QStringLiteral("Sem informações = 0")};
    // CUPS has no driver version of its own; the version of the printing interface that
    // serves the driver stands for it. A line the service leaves empty says so.
    const auto line = [](const QString& label, const QString& value) {
        return label + QStringLiteral(": ") +
               (value.trimmed().isEmpty() ? QStringLiteral("(não informado)") : value);
    };
    const QStringList lines{
        line(QStringLiteral("Versão do CUPS"),
             QStringLiteral("%1.%2").arg(CUPS_VERSION_MAJOR).arg(CUPS_VERSION_MINOR)),
        line(QStringLiteral("Modelo"), DestOption(*cups, dest, "printer-make-and-model")),
        line(QStringLiteral("Sistema"), Environment()),
        line(QStringLiteral("Endereço"), DestOption(*cups, dest, "device-uri")),
        line(QStringLiteral("Arquivo PPD"), PpdFileName(*cups, name)),
        line(QStringLiteral("Servidor"), QString::fromUtf8(cups->server())),
    };
    cups->freeDests(1, dest);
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
