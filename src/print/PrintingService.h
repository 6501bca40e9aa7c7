#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// What the program asks of the printing service (CUPS), behind one seam so that tests can
// stand in for the installed printers without a scheduler.

// The installed printers in the order the service gives them.
QStringList InstalledPrinterNames();
// Empty when the service has no default printer.
QString DefaultPrinterName();
// Six lines describing the printer's driver, each with its label ("Versão do CUPS", "Modelo",
// "Sistema", "Endereço", "Arquivo PPD", "Servidor"), or the one line "Sem informações = 0" for a
// name the service does not know.
QStringList PrinterDriverInfo(const QString& printerName);

// Test seams: a set list replaces the service's printers and default; a set function
// replaces the driver query. Calling the Clear function restores the service.
void SetPrinterListForTesting(const QStringList& printers, const QString& defaultPrinter);
void ClearPrinterListForTesting();
void SetDriverInfoForTesting(std::function<QStringList(const QString&)> query);
