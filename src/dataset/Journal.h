#pragma once

#include "common/AppError.h"
#include "dataset/PrintedVoucher.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

// One event of the cashier's day, as a line of the month's journal.
struct JournalEvent
{
    QDateTime when;
    QString station;
    // "Reserva", "Impresso", "Cancelado", "Falha", "Devolvido", "Reduzido", "Zerado",
    // "Fechamento", "Reimpressão", "Desfeito", "Alterado" (a product saved), "Elevado" (a
    // counter raised to what the journal shows taken), "Redução" (a close's number and
    // grand total), "Baixa" (a voucher handed in at the counter), "Confirmado" (a voucher the
    // printer did not confirm, found whole on paper by the operator), "Reemitido" (such a
    // voucher printed again as the original), "Chave" (the fingerprint of the shop's key, with
    // the first coded voucher of each key in each month)
    QString kind;
    VoucherProduct product; // the product the event is about; no Id for none
    qint64 first = 0;       // the numbers the event is about, first to last
    qint64 last = 0;
    qint32 count = 0; // vouchers of the issue, or printed of them
    QString detail;
    QString empresa; // the company a printed voucher carried, for its second copy
    // A product saved on page "Cadastro" ("Alterado") gets a new Id: the one it had before,
    // so that its numbers can be followed across saves. 0 for a new product.
    qint32 previousId = 0;

    // As read back: whether the line counts.
    enum class Standing
    {
        Good,    // as a station wrote it
        Voided,  // a change that could not be made, undone by the line after it
        Altered, // unreadable, out of range, or not as any station wrote it
    };
    Standing standing = Standing::Good;
    // Where the line is, and, for an altered line, why it does not count.
    QString file;
    qint64 line = 0;
    QString why;
    // "linha 57 de Movimento-2026-12.csv"
    QString Where() const;
    qint64 sequence = 0; // the line's running number across months; 0 on older lines

    // What a sale is worth: price times vouchers for a line of vouchers on paper ("Impresso",
    // "Confirmado", "Reemitido"), else 0.
    qint64 Value() const;
};

// Where the check of the lines read so far stands: the last line that carried one, and the
// last whose check held.
struct JournalChain
{
    quint64 lastCheck = 0;
    qint64 lastSequence = 0;
    quint64 goodCheck = 0;
    qint64 goodSequence = 0;
};

// Where a reader stopped in one journal file, so that the next read takes only the lines
// appended since.
struct JournalTail
{
    explicit JournalTail(QString file = QString()) : path(std::move(file)) {}
    QString path;
    bool read = false; // the file was found and read up to offset
    quint64 device = 0;
    quint64 inode = 0;
    qint64 offset = 0; // just past the last whole line read
    qint64 lines = 0;  // whole lines up to offset, the header included
    JournalChain chain;
};

// The journal of every voucher event, one file a month in the data folder
// ("Movimento-2026-12.csv"), in a form a Brazilian spreadsheet opens as it is: UTF-8 with a
// byte-order mark, a header line, fields separated by semicolons, decimal commas. Lines are
// only ever appended. Every line carries a running number and a check over the line before
// and its own values, so that a line changed, removed or put in by hand is told apart,
// while a spreadsheet's save (quotes dropped, other line ends, "6,5" for "6,50") changes
// nothing. A text that a spreadsheet would run as a formula is written behind an
// apostrophe and read back as it was.
namespace Journal {
QString FileFor(const QString& folder, const QDate& month);
// Appends events and, with flush, waits until they are on disk; raises AppError naming the
// file, or JournalNotFlushed when the lines are in the file but their flush failed. A
// failed write leaves the file as it was. A new file is made writable by every station's
// user, as the catalogue's lock file is. Returns the running number of the last line written
// (0 for none), by which a voucher's code names its issue.
qint64 Append(const QString& path, const QVector<JournalEvent>& events, bool flush = true);
// Every line of the file, each with its standing; a missing file has none. Raises AppError
// when it exists but cannot be read. Lines of the months before the checks read as good
// when they are in range.
QVector<JournalEvent> Read(const QString& path);
// The whole lines appended to tail's file since it was last read, tail then past them. A
// line still being written is left for the next read. When the file is no longer the one
// read before (replaced by an editor's save, or shorter), restarted is set and the events
// are the whole file's. Raises AppError as Read does.
struct NewLines
{
    QVector<JournalEvent> events;
    bool restarted = false;
};
NewLines ReadNew(JournalTail& tail);
// As Read, from the first line of the runs-th last run of kind lines on (a close writes a line
// for every product: one run); the whole file when it holds fewer runs. The lines before are
// not made into events; those just before are read to judge the first lines' checks and undos.
QVector<JournalEvent> ReadLastRuns(const QString& path, const QString& kind, int runs);
// Test seams: hook answers an errno for a step to fail with (0: none); synced is told of
// each append left to flush once it is on disk.
enum class JournalStep
{
    Open,
    Write,
    Flush,
    Close
};
void SetFaultHook(std::function<int(JournalStep)> hook);
void SetSyncedHook(std::function<void(const QString&)> hook);
// A "Desfeito" line undoes the change its station wrote just before it in the same
// transaction (a reservation, a reset, a save), never what came of an issue: both are then
// voided. Any other "Desfeito" is altered. Read applies it.
void SettleUndos(QVector<JournalEvent>& events);
QByteArray Header();
QByteArray Line(const JournalEvent& event, JournalChain& chain);
// Ten-thousandths as the journal writes money: "1234,50", and back.
QString MoneyText(qint64 currency);
std::optional<qint64> ParseMoneyText(QStringView text);
// The largest number a counter holds; a line beyond it was not written by a station.
constexpr qint64 LargestNumber = 2147483647;
} // namespace Journal

// The lines are in the journal, but their flush to disk failed.
class JournalNotFlushed : public AppError
{
public:
    using AppError::AppError;
};
