#pragma once

#include <QAbstractTableModel>

class TProductDataSet;

// The grid's view of the catalogue: one column per field, the price in the locale's
// currency format, and a row indicator on the current record. Read-only.
class ProductTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ProductTableModel(TProductDataSet& data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TProductDataSet& m_data;
    int m_current = -1;
};
