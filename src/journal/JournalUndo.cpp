#include "journal/JournalUndo.h"

namespace {

const QString Prefix = QStringLiteral("não gravado: ");

bool Undoes(const JournalEvent& undo, const JournalEvent& e)
{
    return e.standing == JournalEvent::Standing::Good && e.station == undo.station &&
           undo.detail == Prefix + JournalKinds::Spelling(e.kind) &&
           e.product.id == undo.product.id && e.first == undo.first && e.last == undo.last &&
           e.count == undo.count;
}

} // namespace

namespace JournalUndo {

JournalEvent Of(const JournalEvent& event)
{
    // A reader that finds no such line reads the numbers as used and not printed, never as
    // printed.
    JournalEvent undo = event;
    undo.detail = Prefix + JournalKinds::Spelling(event.kind);
    undo.kind = JournalKind::Desfeito;
    undo.reduced = 0;
    // A sale's money taken back, so that a spreadsheet's sum of a method leaves it out.
    JournalEvent::Payment& p = undo.paid;
    for (qint64* amount : {&p.cash, &p.pix, &p.debit, &p.credit, &p.handed, &p.change})
        *amount = -*amount;
    return undo;
}

void Settle(QVector<JournalEvent>& events)
{
    // Lines of other stations may stand between a change and its undo only when the lock
    // was lost; a station's own undo follows its change within a few lines.
    constexpr qsizetype Reach = 256;
    for (qsizetype i = 0; i < events.size(); ++i) {
        JournalEvent& undo = events[i];
        if (undo.kind != JournalKind::Desfeito || undo.standing != JournalEvent::Standing::Good)
            continue;
        const JournalKind kind =
            undo.detail.startsWith(Prefix)
                ? JournalKinds::Of(QStringView(undo.detail).sliced(Prefix.size()))
                : JournalKind::Unknown;
        qsizetype found = -1;
        if (JournalKinds::CanBeVoided(kind))
            for (qsizetype j = i - 1; j >= 0 && j >= i - Reach && found < 0; --j)
                if (Undoes(undo, events[j]))
                    found = j;
        if (found >= 0) {
            undo.standing = JournalEvent::Standing::Voided;
            events[found].standing = JournalEvent::Standing::Voided;
        } else {
            undo.standing = JournalEvent::Standing::Altered;
            undo.why = QStringLiteral("desfaz uma linha que a estação não escreveu antes dele");
        }
    }
}

} // namespace JournalUndo
