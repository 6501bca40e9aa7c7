#include "app/SaleItemsModel.h"

#include "app/VoucherIssue.h"

#include <utility>

SaleItemsModel::SaleItemsModel(QObject* parent) : QAbstractTableModel(parent) {}

int SaleItemsModel::Add(qint32 productId, const QString& produto, qint64 price, qint32 quantity)
{
    // Added to a copy first: a refusal must reach no view, and a view must hear of a new row
    // before it is there.
    SaleItems added = m_sale;
    const int row = added.Add(productId, produto, price, quantity);
    if (row == m_sale.Items().size()) {
        beginInsertRows(QModelIndex(), row, row);
        m_sale = std::move(added);
        endInsertRows();
    } else {
        m_sale = std::move(added);
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
    }
    emit totalChanged(m_sale.Total());
    return row;
}

void SaleItemsModel::Remove(int row)
{
    SaleItems removed = m_sale;
    removed.Remove(row);
    beginRemoveRows(QModelIndex(), row, row);
    m_sale = std::move(removed);
    endRemoveRows();
    emit totalChanged(m_sale.Total());
}

void SaleItemsModel::Clear()
{
    if (m_sale.IsEmpty())
        return;
    beginResetModel();
    m_sale.Clear();
    endResetModel();
    emit totalChanged(m_sale.Total());
}

int SaleItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_sale.Items().size());
}

int SaleItemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SaleItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return QVariant();
    const auto column = Column(index.column());
    if (role == Qt::TextAlignmentRole)
        return column == Produto ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                 : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    const SaleItem& item = m_sale.Items()[index.row()];
    switch (column) {
    case Produto:
        return item.produto;
    case Qtd:
        return item.quantity;
    case Preco:
        return QStringLiteral("R$ ") + FormatMoney(item.price);
    case Subtotal:
        return QStringLiteral("R$ ") + FormatMoney(item.Subtotal());
    }
    return QVariant();
}

QVariant SaleItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section < rowCount() ? QVariant(section + 1) : QVariant();
    if (section >= ColumnCount)
        return QVariant();
    switch (Column(section)) {
    case Produto:
        return QStringLiteral("Produto");
    case Qtd:
        return QStringLiteral("Qtd.");
    case Preco:
        return QStringLiteral("Preço");
    case Subtotal:
        return QStringLiteral("Subtotal");
    }
    return QVariant();
}

Qt::ItemFlags SaleItemsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
