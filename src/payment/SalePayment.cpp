#include "payment/SalePayment.h"

#include "common/AppError.h"
#include "payment/PaymentMoney.h"

#include <algorithm>

SalePayment::SalePayment(qint64 total) : m_total(PaymentMoney::RoundToCent(total))
{
    if (m_total < 0 || m_total > PaymentMoney::Largest)
        throw AppError(QStringLiteral("O total da venda está fora do que um pagamento recebe "
                                      "(de R$ 0,00 a R$ 9.999.999.999,99)."));
}

qint64 SalePayment::NonCash() const
{
    qint64 sum = 0;
    for (int i = 0; i < PaymentMethodCount; ++i)
        if (PaymentMethod(i) != PaymentMethod::Dinheiro)
            sum += m_amounts[std::size_t(i)];
    return sum;
}

qint64 SalePayment::DefaultCash() const
{
    return m_total - NonCash();
}

qint64 SalePayment::Amount(PaymentMethod method) const
{
    if (method == PaymentMethod::Dinheiro && !m_cashTyped)
        return DefaultCash();
    return m_amounts[std::size_t(method)];
}

qint64 SalePayment::Limit(PaymentMethod method) const
{
    if (method == PaymentMethod::Dinheiro)
        return PaymentMoney::Largest;
    return m_total - NonCash() + m_amounts[std::size_t(method)];
}

qint64 SalePayment::SetAmount(PaymentMethod method, qint64 amount)
{
    const qint64 kept =
        std::clamp(PaymentMoney::RoundToCent(std::clamp(amount, qint64(0), PaymentMoney::Largest)),
                   qint64(0), Limit(method));
    m_amounts[std::size_t(method)] = kept;
    if (method == PaymentMethod::Dinheiro)
        m_cashTyped = true;
    return kept;
}

qint64 SalePayment::Given() const
{
    return Amount(PaymentMethod::Dinheiro) + NonCash();
}

qint64 SalePayment::Due() const
{
    return std::max<qint64>(0, m_total - Given());
}

qint64 SalePayment::Change() const
{
    return std::max<qint64>(0, Given() - m_total);
}

qint64 SalePayment::CashKept() const
{
    return Amount(PaymentMethod::Dinheiro) - Change();
}
