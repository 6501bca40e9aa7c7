#pragma once

#include "BlockFigures.h"
#include "app/VoucherIssue.h"

#include <QByteArray>
#include <QString>

// What the voucher benchmarks print: quantity vouchers of one product at 6,50, numbered from 42.
inline VoucherSeries VoucherJob(int quantity)
{
    VoucherSeries vouchers;
    vouchers.product.produto = QStringLiteral("Pastel de Queijo com Açaí");
    vouchers.product.precoCurrency = 65000;
    vouchers.first = 42;
    vouchers.count = quantity;
    vouchers.empresa = QStringLiteral("Pastelaria São João");
    return vouchers;
}

// The vouchers' look: the price printed.
inline const VoucherLook WithPrice{QString(), true, QByteArray()};

// Issues count vouchers as the program does; the milliseconds each took, or -1 where not
// every one printed.
inline double MsEachIssued(int count)
{
    QElapsedTimer timer;
    timer.start();
    int printed = 0;
    IssueVouchers(VoucherJob(count), WithPrice, printed);
    return printed == count ? MsEach(timer, count) : -1;
}
