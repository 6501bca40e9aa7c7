#pragma once

#include "dataset/TProductRecord.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

// The catalogue table: records in the order they were loaded or appended, one current
// record, and an edit buffer while a record is being edited or inserted. Field reads go to
// the edit buffer in edit or insert state and to the current record otherwise; field writes
// need edit or insert state. Navigation posts a pending edit first.
class TProductDataSet : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    explicit TProductDataSet(QObject* parent = nullptr);

    // Puts records in place of whatever the set held and opens it, on the first record.
    void Load(QVector<TProductRecord> records);
    bool Active() const { return m_state != State::Inactive; }
    // Puts rows in place of all rows (a fresh copy of the file, or the rows before a
    // change that could not be written), following the current record by its Id.
    void ReplaceRecords(QVector<TProductRecord> records);

    // A record as it can be found again after the rows were replaced.
    struct RowRef
    {
        int row = -1;
        bool hasId = false;
        qint32 id = 0;
    };
    RowRef RefAt(int row) const;
    // The row of ref now: the same row when it still holds the same Id, else the first
    // row with that Id; -1 when it is gone. A record without an Id is only found in place.
    int Follow(const RowRef& ref) const;
    State DataState() const { return m_state; }

    int RecordCount() const { return int(m_records.size()); }
    bool IsEmpty() const { return m_records.isEmpty(); }
    int RecNo() const { return m_current; }
    void SetRecNo(int row); // row must exist
    bool Locate(qint32 id);
    // Row of the first record with that Id, or -1.
    int FindId(qint32 id) const;

    void Edit();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void First();
    void Next();
    bool Eof() const { return m_eof; }

    void SetAsString(ProductField field, const QString& value);
    void SetAsFloat(ProductField field, double value);
    void SetAsInteger(ProductField field, qint64 value);
    void SetNull(ProductField field);
    bool IsNull(ProductField field) const;
    QString AsString(ProductField field) const;
    qint32 AsInteger(ProductField field) const;
    double AsFloat(ProductField field) const;
    qint64 AsCurrency(ProductField field) const;
    // A price as money: ten-thousandths, rounded.
    static qint64 ToCurrency(double value);

    // The stored value of a row for a grid: int, QString or double, a null QVariant for null.
    QVariant Value(int row, ProductField field) const;
    const TProductRecord& Record(int row) const { return m_records.at(row); }
    const QVector<TProductRecord>& Records() const { return m_records; }

    // Whether a posted edit, append or delete changed the rows since they were loaded or
    // replaced; what the file's owner writes.
    bool Changed() const { return m_changed; }
    // The rows are now the file's, as the store has just written them.
    void MarkUnchanged() { m_changed = false; }
    // Becomes inactive; a pending edit is discarded. The set holds rows only: writing them
    // is for the catalogue's store, never for a closing table.
    void Close();

    bool IdTaken(qint32 id, int exceptRow) const;

signals:
    void recordsAboutToBeReset();
    void recordsReset();
    // The about-to signals come before the change, the others after it, so that a view
    // can follow the rows as they move.
    void recordAboutToBeInserted(int row);
    void recordInserted(int row);
    void recordChanged(int row);
    void recordAboutToBeRemoved(int row);
    void recordRemoved(int row);
    void currentChanged(int row);

private:
    void CheckActive() const;
    void CheckBrowse();
    void SetCurrent(int row);
    TProductRecord& Target(ProductField field);
    const TProductRecord& Source() const;

    State m_state = State::Inactive;
    QVector<TProductRecord> m_records;
    TProductRecord m_buffer;
    int m_current = -1;
    bool m_eof = true;
    bool m_changed = false;
};
