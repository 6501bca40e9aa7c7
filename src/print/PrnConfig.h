#pragma once

#include "print/TPrnDialogoResult.h"
#include "settings/SettingsKeys.h"

#include <QString>
#include <QStringList>

// The print destination the destination dialog saves (ShowPrnDialogo, in the window
// library), as everything that prints without a window reads it.

// What a destination is chosen for: the vouchers of an issue, or the reports, second copies and
// test pages, which keep a choice of their own so that the next sale still goes where the
// vouchers went.
enum class DestinationFor
{
    Vouchers,
    Reports,
};

// The settings keys that hold one destination's choice.
struct DestinationKeys
{
    const TextKey& descricao;
    const IntKey& impressora;
    const IntKey& tipo;
    const TextKey& porta;
};
// The keys the choice for which is read from: the reports' own once they were ever chosen,
// else the vouchers'.
const DestinationKeys& SavedDestinationKeys(DestinationFor which);
// The keys the dialog writes the choice for which to.
const DestinationKeys& DestinationKeysOf(DestinationFor which);

// The choice saved by the dialog's last close, without a window; tiCancelar until then.
// One copy: every voucher and report prints once.
TPrnDialogoResult LoadPrnConfig(DestinationFor which = DestinationFor::Vouchers);
// Raises the first problem of the saved print setup that a print would meet: a number of the
// settings outside its range, another user's link in place of FILE.TXT, a device named for
// the saved port that is no printer, an installed printer that is gone. Opens nothing, so it can
// run before voucher numbers are taken. Without a destination, the vouchers' saved one.
void CheckPrintSetup();
void CheckPrintSetup(const TPrnDialogoResult& destination);
// Raises, with its name, that the installed printer destination chose is gone: removed, or a
// saved place past the list of installed printers.
void CheckInstalledPrinter(const TPrnDialogoResult& destination);
// Asks the printer of the saved destination whether it can print, before voucher numbers are
// taken: only a direct port whose printer may answer (a network printer, a USB or serial
// device), while the status requests are on (PrnStatus) and the printer has not kept silent
// earlier in the run. Opens the port, waits a moment for the answer and closes it without
// printing anything. Raises AppError with the operator's message for a status that stops
// printing ("Impressora sem papel", "Tampa da impressora aberta", "Impressora com erro",
// "Impressora fora de linha"), or with the port's opening error. Returns "Papel da impressora
// perto do fim" the first time in the run the paper is found near its end, here or by a print
// (the warning TClassPrinter::TakePrinterWarning gives), else empty. Without a destination,
// the vouchers' saved one.
QString CheckPrinterReady();
QString CheckPrinterReady(const TPrnDialogoResult& destination);
// The printer's status in a word or two for a test page to destination: "Pronta", "Papel perto
// do fim", "Sem papel", "Tampa aberta", "Com erro", "Fora de linha"; "Sem resposta" when it
// did not answer or its port did not open; "Não consultada" when the requests are off or the
// destination cannot answer (a print job, FILE.TXT, a file or a FIFO). Asks even a printer that
// kept silent earlier in the run, and prints nothing.
QString PrinterStatusText(const TPrnDialogoResult& destination);

// Where a port of the destination dialog sends its bytes: the device or the network printer
// (tcp://HOST:PORT) the port maps to (TPrinterPort::Target), FILE.TXT's path for FILE; empty
// for no port.
QString PortDestination(const QString& port);
// The lines the destination dialog shows for a port entry: the port, where it goes and, when
// the system says, what the device is; whether the ports window or the system chose the
// device, and a serial line's speed.
QStringList PortInfoLines(const QString& port);

// A port as the port list shows it, with where it goes: "LPT1 → 192.168.0.50:9100",
// "COM1 → /dev/ttyS0", "FILE → FILE.TXT".
QString PortListText(const QString& port);
// The nine entries of the port list, in order.
const QStringList& PrnPortas();
// Position of a saved port in the port list, -1 when it is not one of them.
int PortIndexOf(const QString& text);
