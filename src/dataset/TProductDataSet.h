#pragma once

#include "dataset/CatalogueFile.h"
#include "dataset/TProductRecord.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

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
    // Closes the set as Close() does; a failure to write is only logged here.
    ~TProductDataSet() override;

    // Loads fileName when it exists, else starts an empty catalogue. A file that cannot be
    // read raises AppError and leaves the set inactive, so Close() will not overwrite it.
    void Open(const QString& fileName);
    bool Active() const { return m_state != State::Inactive; }
    // Reads the file again when it changed on disk since it was last read or written
    // here; the current record is followed by its Id. Returns whether the rows changed.
    // A file that cannot be read raises AppError and leaves the rows as they were.
    bool Refresh();
    // Puts rows in place of all rows (a fresh copy of the file, or the rows before a
    // change that could not be written), following the current record by its Id.
    void ReplaceRecords(QVector<TProductRecord> records);
    // Forgets what is known of the file, so that the next Refresh reads it.
    void ForgetFileState() { m_stamp = FileStamp::Unknown(); }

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
    QString FileName() const { return m_fileName; }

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

    bool Changed() const { return m_changed; }
    // Writes the catalogue to FileName() atomically; on failure raises AppError and the
    // old file stays as it was. mayReplace as WriteFileAtomically's.
    void SaveToFile(const std::function<QString()>& mayReplace = {});
    // Writes when the data changed or the file is missing, then becomes inactive. A pending
    // edit is discarded. When the write fails the set stays open and AppError is raised.
    void Close();
    // Becomes inactive without writing anything.
    void Abandon();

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
    QString m_fileName;
    QVector<TProductRecord> m_records;
    TProductRecord m_buffer;
    int m_current = -1;
    bool m_eof = true;
    bool m_changed = false;
    FileStamp m_stamp = FileStamp::Unknown();
};
