/*
 * Translates a product data set into Qt's table model protocol. It holds no records: data() reads
 * the data set on demand, and the data set's paired before and after signals become the begin and
 * end calls that a view needs around a structural change. The one thing it keeps is the current
 * row, which decides where the vertical header draws its marker.
 */
#include "app/ProductTableModel.h"

#include "dataset/ProductFields.h"
#include "dataset/TProductDataSet.h"

#include <QLocale>

namespace {
constexpr int ColumnCount = ProductFieldCount;
} // namespace

ProductTableModel::ProductTableModel(TProductDataSet& data, QObject* parent)
    : QAbstractTableModel(parent), m_data(data)
{
    connect(&m_data, &TProductDataSet::recordsAboutToBeReset, this, [this] { beginResetModel(); });
    // The current row is refreshed before endResetModel, because views reread the headers as soon
    // as the reset ends.
    connect(&m_data, &TProductDataSet::recordsReset, this, [this] {
        m_current = m_data.RecNo();
        endResetModel();
    });
    connect(&m_data, &TProductDataSet::recordAboutToBeInserted, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(&m_data, &TProductDataSet::recordInserted, this, [this] { endInsertRows(); });
    connect(&m_data, &TProductDataSet::recordAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(&m_data, &TProductDataSet::recordRemoved, this, [this] { endRemoveRows(); });
    connect(&m_data, &TProductDataSet::recordChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
    });
    // Moving from row 2 to row 5 repaints both headers, one to drop the marker and one to gain it.
    // The bounds checks matter because the old row may no longer exist, and the new one is
    // negative when there is no current record.
    connect(&m_data, &TProductDataSet::currentChanged, this, [this](int row) {
        const int old = m_current;
        m_current = row;
        const int count = rowCount();
        if (old >= 0 && old < count)
            emit headerDataChanged(Qt::Vertical, old, old);
        if (row >= 0 && row < count)
            emit headerDataChanged(Qt::Vertical, row, row);
    });
    m_current = m_data.RecNo();
}

int ProductTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : m_data.RecordCount();
}

int ProductTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProductTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return QVariant();
    // Column numbers double as ProductField values, so the enum's order is the column order.
    const auto field = ProductField(index.column());
    if (role == Qt::TextAlignmentRole)
        return field == ProductField::Produto ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                              : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    const QVariant value = m_data.Value(index.row(), field);
    // A null field shows blank; without this test a null price would be formatted as zero.
    if (value.isNull())
        return QString();
    if (field == ProductField::Preco)
        return QLocale().toCurrencyString(value.toDouble());
    return value;
}

QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ColumnCount
                   ? QString::fromUtf8(ProductFieldInfo(ProductField(section)).title)
                   : QVariant();
    // Other rows return an empty string, so no row numbers appear.
    return section == m_current ? QStringLiteral("▶") : QString();
}

Qt::ItemFlags ProductTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
