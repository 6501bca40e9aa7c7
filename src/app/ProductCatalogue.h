#pragma once

#include "dataset/TProductDataSet.h"

#include <QObject>
#include <QString>
#include <QTime>
#include <functional>

// The main window's catalogue: the data set, its file, and the operations the window's
// handlers run on it. Every operation that changes the catalogue writes the file before it
// returns, so issued voucher numbers survive a crash.
class ProductCatalogue : public QObject
{
    Q_OBJECT
public:
    explicit ProductCatalogue(QObject* parent = nullptr);
    ~ProductCatalogue() override;

    // Loads fileName, or starts empty when it does not exist. A file that cannot be read
    // raises its error; the catalogue then stays empty and refuses every change, so that
    // the file is never overwritten by this run.
    void Open(const QString& fileName);
    // Writes the file when it changed or is missing; called at the end of the run.
    void Close();

    TProductDataSet& DataSet() { return m_data; }
    const TProductDataSet& DataSet() const { return m_data; }
    bool Readable() const { return m_readable; }

    struct Product
    {
        qint32 id = 0;
        QString description;
        double price = 0;
    };
    // Loads the grid's current record into the entry fields' values and remembers it as
    // the product that a later save or deletion reaches.
    Product LoadCurrent();
    bool HasLoaded() const { return m_loadedRow >= 0; }
    void ForgetLoaded() { m_loadedRow = -1; }

    // Saves the entry fields: the loaded product when there is one, else a new product at
    // the end. Nothing happens for an empty description or a price of exactly 0. The Id
    // comes from the time of day and is kept unique and non-zero. Returns the Id given.
    qint32 SaveProduct(const QString& description, double price, QTime now);
    // Deletes the loaded product, if it still exists.
    void DeleteLoaded();
    // Deletes the grid's current record.
    void DeleteCurrent();
    void ResetCounters();
    // Adds delta to the counter of the record at row.
    void AddToCounter(int row, qint32 delta);

    static qint32 IdFromTime(QTime time);

private:
    void RequireReadable() const;
    // Sets fields of the record in edit or insert state and posts it.
    void PostEdit(const std::function<void()>& setFields);
    void Persist();
    qint32 UniqueId(qint32 wanted, int exceptRow) const;

    TProductDataSet m_data;
    QString m_fileName;
    bool m_readable = true;
    int m_loadedRow = -1;
};
