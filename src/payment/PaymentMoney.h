#pragma once

#include <QtGlobal>

// Money as the journal and the catalogue keep it: ten-thousandths of a real. What changes
// hands is whole cents.
namespace PaymentMoney {
constexpr qint64 PerCent = 100;
constexpr qint64 PerReal = 10000;
// The most a sale, a payment or a PIX code carries: R$ 9.999.999.999,99, the thirteen
// characters the code's amount field holds.
constexpr qint64 Largest = 999999999999 * PerCent;

// Ten-thousandths to whole cents, halves away from zero, as the vouchers print prices.
constexpr qint64 Cents(qint64 currency)
{
    return (currency + (currency < 0 ? -PerCent / 2 : PerCent / 2)) / PerCent;
}
// Ten-thousandths rounded to a whole cent, still in ten-thousandths.
constexpr qint64 RoundToCent(qint64 currency)
{
    return Cents(currency) * PerCent;
}
} // namespace PaymentMoney
