#pragma once

#include "payment/SaleItem.h"

#include <QVector>

// The items of a sale in progress, in the order they were first added, and their total.
class SaleItems
{
public:
    // Adds quantity units of the product; a product already on a line at the same price adds
    // up on it. Returns the line's row. Raises AppError for a quantity below 1, a negative
    // price, or a line or total beyond what the sale can count.
    int Add(qint32 productId, const QString& produto, qint64 price, qint32 quantity);
    // Raises AppError for a row that is not a line of the sale.
    void Remove(int row);
    void Clear();

    const QVector<SaleItem>& Items() const { return m_items; }
    bool IsEmpty() const { return m_items.isEmpty(); }
    // Ten-thousandths, never above PaymentMoney::Largest.
    qint64 Total() const { return m_total; }

private:
    QVector<SaleItem> m_items;
    qint64 m_total = 0;
};
