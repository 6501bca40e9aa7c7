#pragma once

#include "journal/VoucherProduct.h"

#include <QDateTime>
#include <QString>

// The vouchers of one issue, numbers first .. Last(), as they are taken, printed, recorded and
// printed again: one value from the reservation to the journal, the periods and the reprint.
struct VoucherSeries
{
    VoucherProduct product;
    qint64 first = 1;
    qint32 count = 0;
    QString station; // the one that issued them, whose sale they are
    // The company they carry; empty where the journal does not say, and from the reservation
    // until the issue names it.
    QString empresa;
    QDateTime when;   // when they printed; invalid while they print now
    qint64 issue = 0; // the journal's running number of the issue's reservation; 0 when unknown
    qint64 sale = 0;  // the running number of the sale they were sold in; 0 outside a sale

    qint64 Last() const { return first + count - 1; }
    qint64 Number(int position) const { return first + position - 1; }
};

// One voucher of a series, by its number.
struct PrintedVoucher
{
    VoucherSeries series;
    qint64 number = 0;

    // 1 for the series' first voucher, as "001/003" prints it.
    int Position() const { return int(number - series.first + 1); }
};

// A voucher whose print began and that its printer did not confirm: it may be on paper, whole
// or not, and only the operator can tell ("Confirmado", or "Reemitido" once printed again).
struct UnconfirmedVoucher
{
    PrintedVoucher voucher; // series.when: when the print that was not confirmed was sent
    QString cause;          // what the printer did, as the operator is told
};
