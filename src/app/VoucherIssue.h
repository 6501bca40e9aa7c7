#pragma once

#include "app/PrintProgress.h"
#include "common/AppError.h"
#include "dataset/PrintedVoucher.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/VoucherCode.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class TMemoPrint;

// How vouchers print here: with their price or not, their code when the shop has a key, and
// the company for a voucher that names none.
struct VoucherLook
{
    QString empresa;
    bool imprPreco = false;
    // With the shop's key, each voucher carries its code as bars and as text; without, none.
    QByteArray codeKey;
    // The company printed on vouchers, and recorded with them.
    QString CompanyOf(const VoucherSeries& vouchers) const
    {
        return vouchers.empresa.isEmpty() ? empresa : vouchers.empresa;
    }
};

// The code of voucher, as the counter reads it.
VoucherCode VoucherCodeOf(const QByteArray& codeKey, const PrintedVoucher& voucher);
// The shop's key when the vouchers carry codes (CodigoFicha), else empty; raises AppError
// when the key cannot be had, before any number is taken.
QByteArray VoucherCodeKey(ProductCatalogue& catalogue);

// "VALE N°: 00042 - 001/003"
QString VoucherNumberText(qint64 number, int position, int count);
// The description in capitals, directly followed by "R$ " and the price when asked.
QString VoucherProductLine(const QString& produto, qint64 precoCurrency, bool imprPreco);
// The price with two decimals and the locale's separators (",##0.00"), halves away from zero.
QString FormatMoney(qint64 currency);

// The question before a negative quantity lowers counter: the numbers that will print
// again, or the counter's new value when no number is given back.
QString LowerCounterQuestion(const QString& produto, qint64 counter, qint32 quantity);
// The same question for product as the shared file has it now; raises when another station
// deleted it.
QString LowerCounterQuestion(ProductCatalogue& catalogue, const ProductCatalogue::RowRef& product,
                             qint32 quantity);
// What the progress window names while product's vouchers print: its description in capitals.
QStringList IssueSubject(const ProductCatalogue& catalogue,
                         const ProductCatalogue::RowRef& product);

// Fills document with voucher as look prints it; a second copy says so under its number and
// shows the time its series printed, the first copy now's.
void BuildVoucher(TMemoPrint& document, const PrintedVoucher& voucher, const VoucherLook& look,
                  bool secondCopy = false);
// Prints each voucher as a print of its own to the saved destination, read once before the
// first. printed counts the vouchers whose print completed, also when an error stops the issue
// and leaves here.
void IssueVouchers(const VoucherSeries& vouchers, const VoucherLook& look, int& printed);
// Prints a voucher again to destination, marked as the second copy, with the first copy's
// date and time when known, else now's.
void ReprintVoucher(const PrintedVoucher& voucher, const VoucherLook& look,
                    const TPrnDialogoResult& destination);

// What came of one issue: its vouchers and their look as printed, how many of its vouchers were
// printed, and, when printing stopped, why; the numbers not printed were then given back where
// nobody had taken numbers since.
struct IssueOutcome
{
    VoucherSeries vouchers;
    VoucherLook look;
    int printed = 0;
    bool cancelled = false; // stopped by the operator while printing
    std::optional<AppError> error;
    // The voucher under way when printing stopped, when it may be on paper; the operator
    // settles it. besides: what else went wrong (the numbers' give-back, the journal).
    std::optional<UnconfirmedVoucher> unconfirmed;
    QString besides;
};
// What printed of vouchers when an issue stopped: the first onPaper of them are on paper, the
// one after them is still unconfirmed when unconfirmed is true, and the rest did not print.
// "Impressas: 00021 a 00026. Não impressas: 00027 a 00040 — emita-as de novo."
QString IssueStopText(const VoucherSeries& vouchers, int onPaper, bool unconfirmed = false);
// What the operator is told of an issue once its unconfirmed voucher was asked about (settled
// tells whether it is settled now): what printed and what did not, when any voucher came after
// it, and what else went wrong. Empty when nothing.
QString AfterUnconfirmedText(const IssueOutcome& outcome, bool settled);
// One issue of quantity vouchers of product: the numbers are taken in the shared file before
// the first voucher prints, then each voucher prints to destination as look shows it; with no
// destination (cancelled) the numbers are used all the same, and a negative quantity lowers
// the counter. A failure to take the numbers raises; nothing is printed then. runner runs the
// prints, by default here; the numbers of vouchers it did not print go back.
IssueOutcome IssueProductVouchers(ProductCatalogue& catalogue,
                                  const ProductCatalogue::RowRef& product, qint32 quantity,
                                  const std::optional<TPrnDialogoResult>& destination,
                                  const VoucherLook& look,
                                  const VoucherRunner& runner = RunVouchersHere);
// The print of numbers taken before, as IssueProductVouchers prints them, shown as look (with
// the key the reservation took): what did not print goes back through giveBack(onPaper), by default
// the catalogue's give-back of numbers.
IssueOutcome PrintReservedVouchers(ProductCatalogue& catalogue,
                                   const ProductCatalogue::Reservation& numbers,
                                   const std::optional<TPrnDialogoResult>& destination,
                                   const VoucherLook& look, const VoucherRunner& runner,
                                   const std::function<void(int onPaper)>& giveBack = {});
// The same to the saved destination, read once before the numbers are taken, when print.
IssueOutcome IssueProductVouchers(ProductCatalogue& catalogue,
                                  const ProductCatalogue::RowRef& product, qint32 quantity,
                                  bool print, const VoucherLook& look,
                                  const VoucherRunner& runner = RunVouchersHere);
