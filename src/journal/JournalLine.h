#pragma once

#include "journal/JournalCheck.h"
#include "journal/JournalEvent.h"

#include <QByteArray>

// A line as the writer makes it: the event's values in the columns' order, each text as
// a spreadsheet shows it, the running number and the check that chain gives, then chain
// past the line.
namespace JournalLine {
QByteArray Of(const JournalEvent& event, JournalChain& chain);
} // namespace JournalLine
