#pragma once

#include "journal/JournalEvent.h"

#include <QVector>

// A "Desfeito" line undoes the change its station wrote just before it in the same
// transaction (a reservation, a reset, a save), never what came of an issue: both are then
// voided. Any other "Desfeito" is altered.
namespace JournalUndo {
// The line that undoes event, written when the change it records could not be made.
JournalEvent Of(const JournalEvent& event);
// Voids each change and its undo among events, in the order they were read.
void Settle(QVector<JournalEvent>& events);
} // namespace JournalUndo
