#pragma once

#include "print/TPrnDialogoResult.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <string>

class CashierPeriod;

// What the tests of the cashier's operations, run with no window, read back from their prints
// and their journal.

// What a receipt printer is sent to open the cash drawer.
inline const QByteArray DrawerPulse("\x1B\x70\x00\x19\xFA", 5);
// The receipt printer on COM1.
TPrnDialogoResult Com1();
// The five-digit number of each voucher among streams, in print order; streams that are no
// voucher are passed over.
QStringList VoucherNumbers(const QList<QByteArray>& streams);
// The report of period for the company "Lanchonete", each line without its trailing blanks.
QStringList PeriodReportLines(const CashierPeriod& period);

// A journal as LibreOffice Calc reads it in Brazilian Portuguese, with a row under it that sums
// each of the columns named, saved by Calc again as text.
struct CalcSums
{
    QList<QByteArray> header; // the journal's column names
    QList<QByteArray> saved;  // every row Calc saved, the sums last
    // What Calc shows under column in the row of sums.
    std::string operator()(const char* column) const;
};
// Fails the test where a column is not in the journal or Calc saves nothing: call it under
// ASSERT_NO_FATAL_FAILURE.
void SumInCalc(QByteArray journal, const QStringList& columns, CalcSums& sums);
