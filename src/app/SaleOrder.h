#pragma once

#include "app/VoucherIssue.h"
#include "common/AppError.h"
#include "payment/SaleItems.h"
#include "payment/SalePayment.h"
#include "print/TPrnDialogoResult.h"

#include <QString>
#include <QVector>
#include <optional>

// What the cashier sold to one customer: every item, how it was paid and where its vouchers
// print (none when the destination was cancelled: the numbers are used all the same).
struct SaleOrder
{
    SaleItems items;
    SalePayment payment;
    std::optional<TPrnDialogoResult> destination;
    VoucherLook look;
    bool receipt = false;    // a receipt of the sale after its vouchers
    bool openDrawer = false; // with cash in the payment, a port printer's drawer opens
};

// What came of a sale: its running number once it is recorded (0 before), what came of each
// item's vouchers in order, and the error that stopped it, which names the vouchers printed and
// those to issue again (the money taken stays recorded), or else a warning.
struct SaleItemOutcome
{
    SaleItem item;
    IssueOutcome outcome;
};
struct SaleReport
{
    qint64 number = 0;
    QVector<SaleItemOutcome> items;
    std::optional<AppError> error;
    QString warning;
};
