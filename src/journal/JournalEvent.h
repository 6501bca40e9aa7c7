#pragma once

#include "journal/JournalKind.h"
#include "journal/VoucherProduct.h"

#include <QDateTime>
#include <QString>

// One event of the cashier's day, as a line of the month's journal.
struct JournalEvent
{
    QDateTime when;
    QString station;
    JournalKind kind = JournalKind::Unknown;
    VoucherProduct product; // the product the event is about; no Id for none
    qint64 first = 0;       // the numbers the event is about, first to last
    qint64 last = 0;
    qint32 count = 0; // vouchers of the issue, or printed of them
    QString detail;
    QString empresa; // the company a printed voucher carried, for its second copy
    // A product saved on page "Cadastro" ("Alterado") gets a new Id: the one it had before,
    // so that its numbers can be followed across saves. 0 for a new product.
    qint32 previousId = 0;
    // A reduction's: what the printed vouchers whose numbers it gives out again were worth,
    // as a negative amount; 0 on lines of the months before.
    qint64 reduced = 0;

    // As read back: whether the line counts.
    enum class Standing
    {
        Good,        // as a station wrote it
        Voided,      // a change that could not be made, undone by the line after it
        Altered,     // unreadable, out of range, or not as any station wrote it
        Interrupted, // the last line of a file, cut short by a crash while it was written
    };
    Standing standing = Standing::Good;
    // Where the line is, and, for an altered or interrupted line, why it does not count.
    QString file;
    qint64 line = 0;
    QString why;
    QString text; // an interrupted line's bytes, as far as they were written
    // "linha 57 de Movimento-2026-12.csv"
    QString Where() const;
    qint64 sequence = 0; // the line's running number across months; 0 on older lines
    // The sale the line is of: its running number, on the sale's own line ("Venda") and on
    // the lines of its vouchers; 0 outside a sale and on the lines of the months before.
    qint64 sale = 0;
    // What a sale took, on its line: each method's amount (cash net of the change), the cash
    // handed over and the change; in ten-thousandths.
    struct Payment
    {
        qint64 cash = 0;
        qint64 pix = 0;
        qint64 debit = 0;
        qint64 credit = 0;
        qint64 handed = 0;
        qint64 change = 0;
        qint64 Total() const { return cash + pix + debit + credit; }
        bool operator==(const Payment&) const = default;
    };
    Payment paid;
    // What a drawer's line put in, took out or found there, in ten-thousandths; each in a
    // column of its own, so that no column's sum mixes a sale's money with the drawer's.
    struct DrawerCash
    {
        qint64 supplied = 0;  // "Suprimento"
        qint64 withdrawn = 0; // "Sangria"
        qint64 counted = 0;   // "Contagem"
        bool operator==(const DrawerCash&) const = default;
    };
    DrawerCash drawer;

    // What the line is worth in the column Valor: price times vouchers for a sale, what a
    // reduction took back, else 0. -1 when it overflows.
    qint64 Value() const;
    bool IsSale() const { return JournalKinds::IsSale(kind); }
};
