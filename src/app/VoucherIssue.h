#pragma once

#include "app/PrintProgress.h"
#include "common/AppError.h"
#include "dataset/CashierPeriod.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/VoucherCode.h"

#include <QDateTime>
#include <QString>
#include <optional>

class TMemoPrint;

// One issue of vouchers for a product: numbers firstNumber .. firstNumber + quantity - 1.
struct VoucherJob
{
    ProductCatalogue::RowRef product; // the journal's product Id
    QString produto;
    qint64 precoCurrency = 0; // ten-thousandths
    qint64 firstNumber = 1;
    qint32 quantity = 0;
    QString empresa;
    bool imprPreco = false;
    // With the shop's key, each voucher carries its code as bars and as text; without, none.
    QByteArray codeKey;
    qint64 issue = 0; // the journal's running number of the issue's reservation line
};

// The code of the voucher at position of job, as the counter reads it.
VoucherCode VoucherCodeOf(const VoucherJob& job, qint64 number, int position);
// The shop's key when the vouchers carry codes (CodigoFicha), else empty; raises AppError
// when the key cannot be had, before any number is taken.
QByteArray VoucherCodeKey(const ProductCatalogue& catalogue);

// "VALE N°: 00042 - 001/003"
QString VoucherNumberText(qint64 number, int position, int count);
// The description in capitals, directly followed by "R$ " and the price when asked.
QString VoucherProductLine(const QString& produto, qint64 precoCurrency, bool imprPreco);
// The price with two decimals and the locale's separators (",##0.00"), halves away from zero.
QString FormatMoney(qint64 currency);

// The question before a negative quantity lowers counter: the numbers that will print
// again, or the counter's new value when no number is given back.
QString LowerCounterQuestion(const QString& produto, qint64 counter, qint32 quantity);

// One voucher of an issue as printed: its number and its position in the issue.
struct PrintedVoucher
{
    VoucherJob job;
    qint64 number = 0;
    int position = 0;
    QDateTime printedAt; // the first copy's date and time; invalid for now's
};

// A voucher whose print began and that its printer did not confirm: it may be on paper, whole
// or not, and only the operator can tell.
struct UnconfirmedPrint
{
    PrintedVoucher voucher; // printedAt: when it was sent
    QString station;        // the one that issued it, whose sale it is
    QString cause;          // what the printer did, as the operator is told
};

// A voucher of the journal as its second copy, or its print again, prints it; empresa and
// imprPreco where the journal does not say.
PrintedVoucher PrintedVoucherFromJournal(const JournalVoucher& v, const QString& empresa,
                                         bool imprPreco, const QByteArray& codeKey = {});

// Fills document with one voucher of job; a second copy says so under its number. The
// footer shows printedAt when valid, else now.
void BuildVoucher(TMemoPrint& document, const VoucherJob& job, qint64 number, int position,
                  bool secondCopy = false, const QDateTime& printedAt = {});
// Prints each voucher as a print of its own to the saved destination. printed counts the
// vouchers whose print completed, also when an error stops the issue and leaves here.
void IssueVouchers(const VoucherJob& job, int& printed);
// Prints a voucher again, marked as the second copy, with the first copy's date and time
// when known, else now's.
void ReprintVoucher(const PrintedVoucher& voucher);

// What came of one issue: the job as it was printed, how many of its vouchers were printed,
// and, when printing stopped, why; the numbers not printed were then given back where
// nobody had taken numbers since.
struct IssueOutcome
{
    VoucherJob job;
    int printed = 0;
    bool cancelled = false; // stopped by the operator while printing
    std::optional<AppError> error;
    // The voucher under way when printing stopped, when it may be on paper; the operator
    // settles it. besides: what else went wrong (the numbers' give-back, the journal).
    std::optional<UnconfirmedPrint> unconfirmed;
    QString besides;
};
// One issue of quantity vouchers of product: the numbers are taken in the shared file before
// the first voucher prints, then each voucher prints to the saved destination unless print
// is false (a cancelled destination still uses the numbers; a negative quantity lowers
// the counter). A failure to take the numbers raises; nothing is printed then. runner runs
// the prints, by default here; the numbers of vouchers it did not print go back.
// What the operator is told of an issue once its unconfirmed voucher was asked about: the
// vouchers after it, which did not print ("As fichas 00005 a 00007 de PASTEL não foram
// impressas: emita-as de novo."), and what else went wrong. Empty when nothing.
QString AfterUnconfirmedText(const IssueOutcome& outcome);
IssueOutcome IssueProductVouchers(ProductCatalogue& catalogue,
                                  const ProductCatalogue::RowRef& product, qint32 quantity,
                                  bool print, const QString& empresa, bool imprPreco,
                                  const VoucherRunner& runner = RunVouchersHere);
