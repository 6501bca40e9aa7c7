#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// What a line of the journal records. Declared once, with what each kind is, in the table of
// JournalKind.cpp; a kind's spelling is written nowhere else.
enum class JournalKind : quint8
{
    Reserva,     // numbers taken from a counter for an issue
    Impresso,    // vouchers on paper
    Cancelado,   // the destination dialog was cancelled
    Falha,       // printing stopped; the first of them may be on paper
    Devolvido,   // numbers given back to the counter
    Reduzido,    // a counter lowered by a negative quantity
    Zerado,      // every counter reset
    Fechamento,  // the day closed: every counter reset, a period ended
    Reimpressao, // a second copy
    Desfeito,    // the change written just before it could not be made
    Alterado,    // a product saved
    Elevado,     // a counter raised to what the journal shows taken
    Reducao,     // a close's running number and grand total
    Baixa,       // a voucher handed in at the counter
    Confirmado,  // an unconfirmed voucher found whole on paper by the operator
    Reemitido,   // such a voucher printed again as the original
    Chave,       // the fingerprint of the shop's key
    Lacuna,      // lines missing at the journal's end, seen by the next writer
    Venda,       // a sale: its number, what each method took; its vouchers' lines follow
    Suprimento,  // cash put into a station's drawer: the float
    Sangria,     // cash taken out of a station's drawer to the safe
    Contagem,    // the cash counted in a station's drawer
    Gaveta,      // a station's drawer opened outside a sale
    Unknown,     // read from a line no station wrote
};

// What the numbers of a line of a kind must say to be a station's.
enum class JournalNumbers
{
    Span,    // first..last, as many as the quantity
    One,     // one voucher
    Lowered, // first..last, the quantity the negative of their count
    Raised,  // the quantity is last - first
    Any,
};

namespace JournalKinds {
// As the column Evento spells it ("Reimpressão"); empty for Unknown.
QString Spelling(JournalKind kind);
// The kind spelled so; Unknown for none.
JournalKind Of(QStringView spelling);
JournalKind Of(QByteArrayView utf8);
// A line of vouchers on paper: a sale, worth price times vouchers.
bool IsSale(JournalKind kind);
// A line a station may undo right after writing it, because the catalogue's change it
// records could not be made.
bool CanBeVoided(JournalKind kind);
// Every counter goes back to 0.
bool EndsCounters(JournalKind kind);
JournalNumbers Numbers(JournalKind kind);
} // namespace JournalKinds
