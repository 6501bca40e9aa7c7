#pragma once

#include "dataset/CatalogueStore.h"
#include "dataset/SaleNumbers.h"
#include "dataset/TProductDataSet.h"
#include "dataset/VoucherKey.h"

#include <QObject>
#include <QString>
#include <QTime>
#include <functional>

// The catalogue's operations, as the main window's handlers run them: saving, deleting,
// resetting and numbering products. Each is one transaction of the shared file's store.
class ProductCatalogue : public QObject
{
    Q_OBJECT
public:
    using RowRef = TProductDataSet::RowRef;

    // The journal is reached through disk.
    explicit ProductCatalogue(QObject* parent = nullptr,
                              JournalDisk& disk = RealJournalDisk::Instance());
    ~ProductCatalogue() override;

    // Loads fileName, or starts empty when it does not exist. A file that cannot be read
    // raises its error; the catalogue then stays empty and refuses every change, so that
    // the file is never overwritten by this run.
    void Open(const QString& fileName);
    // Ends the run's use of the file, writing it (under the lock) only when it is missing.
    void Close();
    // Reads the file again when another station changed it; returns whether it did. Cheap
    // enough for a timer; a copy that must be the file's, as a report's, takes Synchronize.
    bool Refresh();
    // Makes the rows the file's as it is, under the lock, so that nothing can slip by.
    void Synchronize()
    {
        Transaction([] {});
    }

    TProductDataSet& DataSet() { return m_data; }
    const TProductDataSet& DataSet() const { return m_data; }
    QString FileName() const { return m_store.FileName(); }
    bool Readable() const { return m_store.Readable(); }
    // Raises when the file could not be read at start: its rows are not known here.
    void RequireReadable() const { m_store.RequireReadable(); }

    struct Product
    {
        qint32 id = 0;
        QString description;
        double price = 0;
    };
    // Loads the grid's current record into the entry fields' values and remembers it as
    // the product that a later save or deletion reaches.
    Product LoadCurrent();
    void ForgetLoaded();

    // Saves the entry fields: the loaded product when there is one, else a new product at
    // the end. Nothing happens for an empty description or a price of exactly 0. The Id
    // comes from the time of day and is kept unique and non-zero. Returns the Id given.
    qint32 SaveProduct(const QString& description, double price, QTime now);
    // Deletes the loaded product, if it still exists.
    void DeleteLoaded();
    // Deletes the record that product referred to when it was taken.
    void DeleteRecord(const RowRef& product);
    void DeleteCurrent() { DeleteRecord(m_data.RefAt(m_data.RecNo())); }
    // Sets every counter to 0; the journal keeps what each stood at, under kind ("Zerado",
    // or "Fechamento" when the day is closed).
    void ResetCounters(JournalKind kind = JournalKind::Zerado);
    // Ends the cashier's period: the counters go to 0 as a reset does, recorded as a close
    // with its running number and the grand total of every voucher printed up to it.
    void CloseDay() { ResetCounters(JournalKind::Fechamento); }

    // The numbers of one issue, taken from the file's counter and written back raised by
    // count before any of them prints: vouchers names them with the fresh row's description
    // and price, this station and the journal's running number of the reservation's line.
    // A coded issue takes the shop's key in the same transaction (see VoucherKey), and is
    // refused, nothing taken, when the key file cannot stand for the journal's vouchers.
    struct Reservation
    {
        RowRef product;
        VoucherSeries vouchers;
        quint64 generation = 0; // the catalogue's, right after the reservation
        QByteArray codeKey;     // a coded issue's key
    };
    Reservation Reserve(const RowRef& product, qint32 count, bool coded = false);
    // The shop's key as the counter checks codes with it, for the second copies' codes;
    // raises as a coded issue is refused.
    QByteArray CodeKey();
    // Gives back the numbers of a reservation that did not print, but only while nobody
    // has changed the catalogue since: a gap is acceptable, a number twice is not.
    void GiveBack(const Reservation& reservation, int printed);
    // The same for reservations taken in one transaction, printed[i] of the i-th on paper,
    // in one transaction.
    void GiveBack(const QVector<Reservation>& reservations, const QVector<int>& printed);

    // One line of a sale: count numbers of product, at the price the customer was told.
    struct SaleLine
    {
        RowRef product;
        qint32 count = 0;
        qint64 price = 0;
    };
    // A sale as recorded: its running number and each line's numbers, in the lines' order.
    struct SaleReservation
    {
        qint64 number = 0;
        QDateTime when; // as its line has it
        QVector<Reservation> items;
        QByteArray codeKey; // a coded sale's key
    };
    // Records a sale in one transaction: the numbers of every line are taken as Reserve takes
    // them, and the sale's line with its number, the money paid (detail names the items;
    // empresa, the company its vouchers carry); a coded sale takes the shop's key as a coded
    // issue does. A product gone or at another price now raises, and nothing is taken.
    SaleReservation ReserveSale(const QVector<SaleLine>& lines, const JournalEvent::Payment& paid,
                                const QString& empresa, const QString& detail, bool coded = false);
    // Records in the journal what came of vouchers: printed of them printed, the rest
    // cancelled in the destination dialog or stopped by failure.
    void RecordOutcome(const VoucherSeries& vouchers, int printed, const QString& failure,
                       bool cancelled);
    // Records a second copy of voucher.
    void RecordReprint(const PrintedVoucher& voucher);
    // Records what the operator said of voucher, one its printer did not confirm: found whole
    // on paper, or, when reissued, printed again as the original. It is a sale of the station
    // that issued it.
    void RecordSettled(const PrintedVoucher& voucher, bool reissued);
    // Records a line of this station's drawer (a float, a withdrawal, a count or an opening)
    // with its cash and note, under the lock and on disk before it returns; raises, recording
    // nothing, when it cannot be kept. Gives the line as recorded.
    JournalEvent RecordDrawer(JournalKind kind, const JournalEvent::DrawerCash& cash,
                              const QString& note);
    // The journal of the month of when.
    QString JournalFile(const QDateTime& when) const { return m_store.JournalFile(when); }
    // Adds delta to the counter of the record at row.
    void AddToCounter(int row, qint32 delta) { Reserve(m_data.RefAt(row), delta); }

    static qint32 IdFromTime(QTime time);
    static QString ChangedElsewhereMessage();
    QString MissingFileMessage() const { return m_store.MissingFileMessage(); }

signals:
    // A change was made and kept, but something after it went wrong (the folder's flush).
    void warning(const QString& message);

private:
    void Transaction(const std::function<void()>& change,
                     const std::function<QVector<JournalEvent>()>& journal = {});
    JournalEvent Event(JournalKind kind) const;
    JournalEvent CloseSummary() const;
    JournalEvent Event(JournalKind kind, const VoucherProduct& product) const;
    // Sets fields of the record in edit or insert state and posts it.
    void PostEdit(const std::function<void()>& setFields);
    // The row of product now; raises when another station deleted or changed it.
    int RowOf(const RowRef& product) const;
    qint32 UniqueId(qint32 wanted, int exceptRow) const;
    // Takes the next count numbers of row's counter (none for 0, back for fewer) into numbers,
    // with its product as the row holds it now.
    void TakeNumbers(int row, qint32 count, Reservation& numbers);
    // The key of vouchers coded at when by station, inside a transaction: the line of a key
    // first used is added to events, and a warning to tell is left in warning.
    QByteArray CodeKey(const QDateTime& when, const QString& station, QVector<JournalEvent>& events,
                       QString& warning);

    TProductDataSet m_data;
    CatalogueStore m_store;
    SaleNumbers m_sales;
    VoucherKey m_voucherKey;
    RowRef m_loaded;
    // The loaded product was deleted or changed by another station.
    bool m_loadedGone = false;
};
