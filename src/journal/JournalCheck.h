#pragma once

#include "journal/JournalColumns.h"
#include "journal/JournalEvent.h"

#include <QByteArrayView>
#include <QVector>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// Where the check of the lines read so far stands: the last line that carried one, and the
// last whose check held.
struct JournalChain
{
    quint64 lastCheck = 0;
    qint64 lastSequence = 0;
    quint64 goodCheck = 0;
    qint64 goodSequence = 0;
};

// What one line says, with what its check needs.
struct LineCheck
{
    bool checked = false; // carries a running number and a check
    // Not a whole line, and begun as a line is: what a write cut short leaves.
    bool cutShort = false;
    quint64 check = 0;
    quint64 valuesHash = 0;
    // Its date or time is spelled so that it reads more than one way ("02/01/27", "08:02"):
    // its check chooses. The line's bytes are a view into the file's, which must outlive the
    // following of the check.
    bool otherReadings = false;
    QByteArrayView bytes;
};

// A line's values read another way than the first, as its spelling allows.
struct LineReading
{
    quint64 valuesHash = 0;
    QDateTime when;
};

// The lines of a chunk of a file, kept side by side: a month's events are many.
struct ParsedLines
{
    QVector<JournalEvent> events;
    QVector<LineCheck> checks;
};

// What a line's values hash as, beside its texts.
struct LineValues
{
    int date = 0; // yyyymmdd
    int time = 0; // hhmmss
    qint64 cents = 0;
    qint64 valueCents = 0;
};

// The check: FNV-1a over a line's values in column order, then mixed with the check of the
// line before. Not a secret: it shows mistakes and hand edits, not a forger.
namespace JournalCheck {
// Twelve capital letters: nothing a spreadsheet takes for a number or a date.
constexpr int Letters = 12;
// The hash of a line's values in the order of layout, the one the line was written in; texts:
// the text columns' UTF-8 as written, before any quoting (the kind's spelling among them).
quint64 ValuesHash(const JournalEvent& e, const LineValues& v,
                   const std::array<QByteArrayView, JournalLayout::MostColumns>& texts,
                   JournalLayout::Layout layout = JournalLayout::Current);
quint64 Mix(quint64 previous, quint64 values);
QString Text(quint64 check);
std::optional<quint64> Parse(QByteArrayView text);
// Whether a line ends in a check field (";" and twelve capitals), as every line since the
// checks does.
bool EndsInCheck(QByteArrayView line);
// Follows the check from line to line, setting each line's standing. A line holds when it
// follows the last line that held, or the line right before it: a line put in by hand fails
// alone, after a line taken out only the next one fails, and a line that follows one that
// failed before it shows a swap: that one and the lines that held between them moved. A line cut
// short that the next line passes over, or that ends the lines, was interrupted. A line whose first
// reading does not hold and whose spelling reads more ways is tried in otherReadings' readings of
// its bytes; the one that holds gives its time.
using OtherReadings = std::function<std::vector<LineReading>(QByteArrayView line)>;
void Follow(ParsedLines& lines, JournalChain& chain, const OtherReadings& otherReadings = {});
// Why a station would not have written the numbers of e; empty when it could have.
QString OutOfRange(const JournalEvent& e);
} // namespace JournalCheck
