#pragma once

#include "payment/SaleItems.h"

#include <QAbstractTableModel>

// The list of a sale in progress: one row per line of the sale, with its product, quantity,
// price and subtotal. Read-only; the sale changes only through Add, Remove and Clear, so that
// every view follows it.
class SaleItemsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Produto,
        Qtd,
        Preco,
        Subtotal
    };
    static constexpr int ColumnCount = 4;

    explicit SaleItemsModel(QObject* parent = nullptr);

    const SaleItems& Sale() const { return m_sale; }

    // As SaleItems::Add; a refusal raises and leaves the list as it was.
    int Add(qint32 productId, const QString& produto, qint64 price, qint32 quantity);
    // Raises AppError for a row that is not a line of the sale.
    void Remove(int row);
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The sale's total in ten-thousandths, after every change to the list.
    void totalChanged(qint64 total);

private:
    SaleItems m_sale;
};
