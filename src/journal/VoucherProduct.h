#pragma once

#include <QString>

// A product as its vouchers and the journal name it: its Id (none for a row saved without
// one), its description and its price.
struct VoucherProduct
{
    bool hasId = false;
    qint32 id = 0;
    QString produto;
    qint64 precoCurrency = 0; // ten-thousandths
    bool operator==(const VoucherProduct&) const = default;
};
