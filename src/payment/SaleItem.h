#pragma once

#include <QString>

// One line of a sale: a product at its price and how many of it.
struct SaleItem
{
    qint32 productId = 0;
    QString produto;
    qint32 quantity = 0;
    qint64 price = 0; // ten-thousandths, as the catalogue gave it

    qint64 Subtotal() const { return price * quantity; }
};
