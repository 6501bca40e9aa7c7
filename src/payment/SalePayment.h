#pragma once

#include "payment/PaymentMethod.h"

#include <QtGlobal>
#include <array>

// How a sale's total is paid between the methods. Change comes out of cash only: PIX and
// the cards together never take more than the total. Until the cashier types a cash amount,
// cash is what the other methods leave due, so that taking it all in cash needs no typing.
// Every amount is in ten-thousandths, rounded to the cent.
class SalePayment
{
public:
    // Raises AppError for a negative total or one beyond PaymentMoney::Largest.
    explicit SalePayment(qint64 total);

    qint64 Total() const { return m_total; }
    // The amount given in method; for cash, the default until one is typed.
    qint64 Amount(PaymentMethod method) const;
    // The most method can take: for PIX and the cards, what the other ones leave of the total.
    qint64 Limit(PaymentMethod method) const;
    // Sets what was given in method, kept between zero and Limit(method); returns what was
    // kept, for the field to show. Setting cash stops its default.
    qint64 SetAmount(PaymentMethod method, qint64 amount);
    bool CashTyped() const { return m_cashTyped; }
    // What PIX and the cards leave due: cash's amount until the cashier types one.
    qint64 DefaultCash() const;

    qint64 Given() const;
    // "Falta": what is still to be given.
    qint64 Due() const;
    // "Troco": what goes back to the customer, never more than the cash.
    qint64 Change() const;
    // Cash net of change: what stays in the drawer.
    qint64 CashKept() const;
    // Whether what was given covers the total, so that the payment can be confirmed.
    bool Covers() const { return Given() >= m_total; }

private:
    qint64 NonCash() const;

    qint64 m_total = 0;
    std::array<qint64, PaymentMethodCount> m_amounts{};
    bool m_cashTyped = false;
};
