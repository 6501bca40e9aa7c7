#include "payment/SaleItems.h"

#include "common/AppError.h"
#include "payment/PaymentMoney.h"

#include <limits>

int SaleItems::Add(qint32 productId, const QString& produto, qint64 price, qint32 quantity)
{
    if (quantity < 1)
        throw AppError(
            QStringLiteral("A quantidade de %1 na venda precisa ser ao menos 1.").arg(produto));
    if (price < 0)
        throw AppError(
            QStringLiteral("%1 tem preço negativo e não entra numa venda.").arg(produto));
    int row = 0;
    while (row < m_items.size() &&
           (m_items[row].productId != productId || m_items[row].price != price))
        ++row;
    const qint64 lineQuantity =
        (row < m_items.size() ? qint64(m_items[row].quantity) : 0) + quantity;
    if (lineQuantity > std::numeric_limits<qint32>::max())
        throw AppError(QStringLiteral("A venda não conta mais de %1 unidades de %2 numa linha.")
                           .arg(std::numeric_limits<qint32>::max())
                           .arg(produto));
    // Keeps every sum below qint64 and the total within what a payment and a PIX code carry.
    if (price > 0 && qint64(quantity) > (PaymentMoney::Largest - m_total) / price)
        throw AppError(QStringLiteral("%1 unidades de %2 passam do maior total que uma venda "
                                      "soma (R$ 9.999.999.999,99).")
                           .arg(quantity)
                           .arg(produto));
    if (row == m_items.size())
        m_items.append(SaleItem{productId, produto, 0, price});
    m_items[row].quantity = qint32(lineQuantity);
    m_items[row].produto = produto;
    m_total += price * quantity;
    return row;
}

void SaleItems::Remove(int row)
{
    if (row < 0 || row >= m_items.size())
        throw AppError(QStringLiteral("A venda não tem a linha %1.").arg(row + 1));
    m_total -= m_items[row].Subtotal();
    m_items.removeAt(row);
}

void SaleItems::Clear()
{
    m_items.clear();
    m_total = 0;
}
