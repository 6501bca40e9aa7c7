#pragma once

#include "dataset/CashierPeriod.h"
#include "payment/SaleItems.h"
#include "payment/SalePayment.h"
#include "print/TPrnDialogoResult.h"

#include <QString>
#include <QVector>

class TMemoPrint;

// The report of a cashier's period: its dates; per station, every product's printed
// vouchers times the price they sold at and the station's subtotal; the totals; then the
// numbers used and not printed, which are in no amount; the resets and reprints. Amounts are
// exact in ten-thousandths and rounded to cents only as they print. Raises AppError when an
// amount is beyond what money can hold.
// When the period had a sale, "FORMAS DE PAGAMENTO" under the totals: per station and in
// all, what each method took (cash net of change) and the vouchers issued outside a sale.
// A closed period with its close's number is its closing report ("FECHAMENTO DE CAIXA Nº
// 0001", with the grand total); a report printed again says so. Lines of the journal that
// are not as written are named apart, in no total.
void BuildPeriodReport(TMemoPrint& document, const CashierPeriod& period, const QString& empresa,
                       bool secondCopy = false);
// The counter's report of a period: per product, the vouchers handed in and those still
// out, without money.
void BuildHandInReport(TMemoPrint& document, const CashierPeriod& period, const QString& empresa);
// "16/12/2026 08:02"
QString PeriodTime(const QDateTime& when);
// "De 16/12/2026 08:02 a 16/12/2026 18:40"
QString PeriodText(const CashierPeriod& period);
// What an unprinted number's reason is called.
QString UnprintedReasonText(UnprintedNumbers::Reason reason);

// A sale's receipt: its number and time, each item with its quantity, price and subtotal, the
// total, what each method took, the cash handed over and the change.
void BuildSaleReceipt(TMemoPrint& document, qint64 number, const QDateTime& when,
                      const SaleItems& items, const SalePayment& payment, const QString& empresa);

// A float's or a withdrawal's slip, as its journal line has it, for the cashier to sign:
// "SUPRIMENTO" or "SANGRIA", the amount, the station, the date and time, the note, and a line
// for the signature.
void BuildDrawerSlip(TMemoPrint& document, const JournalEvent& line, const QString& empresa);

// A page to set a printer up with: what shapes the print, a ruler as wide as the page,
// the Portuguese letters and a line in the large font.
// printerStatus is what the printer answered when asked ("Pronta", "Sem papel", …).
void BuildTestPage(TMemoPrint& document, const QString& empresa,
                   const TPrnDialogoResult& destination, const QString& printerStatus);
