#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// One event of the cashier's day, as a line of the month's journal.
struct JournalEvent
{
    QDateTime when;
    QString station;
    // "Reserva", "Impresso", "Cancelado", "Falha", "Devolvido", "Reduzido", "Zerado",
    // "Fechamento", "Reimpressão"
    QString kind;
    bool hasProduct = false;
    qint32 id = 0;
    QString produto;
    qint64 precoCurrency = 0; // ten-thousandths
    qint64 first = 0;         // the numbers the event is about, first to last
    qint64 last = 0;
    qint32 count = 0; // vouchers of the issue, or printed of them
    QString detail;
    QString empresa; // the company a printed voucher carried, for its second copy
};

// The journal of every voucher event, one file a month in the data folder
// ("Movimento-2026-12.csv"), in a form a Brazilian spreadsheet opens as it is: UTF-8 with a
// byte-order mark, a header line, fields separated by semicolons, decimal commas. Lines are
// only ever appended. The last field is always quoted, so that a line a power cut tore is
// told by its missing closing quote; readers leave it out and the next append starts on a
// line of its own.
namespace Journal {
QString FileFor(const QString& folder, const QDate& month);
// Appends events and, with flush, waits until they are on disk; raises AppError naming the
// file. A new file is made writable by every station's user, as the catalogue's lock file is.
void Append(const QString& path, const QVector<JournalEvent>& events, bool flush = true);
// The complete lines of the file; a missing file has none. Raises AppError when it exists
// but cannot be read. A line of the months before the company was kept reads with none.
QVector<JournalEvent> Read(const QString& path);
QByteArray Header();
QByteArray Line(const JournalEvent& event);
} // namespace Journal
