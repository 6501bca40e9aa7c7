#pragma once

#include "journal/JournalCheck.h"

#include <QByteArrayView>
#include <QString>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

// Reads lines of the journal back into events: the layout written now and the two of the
// months before the checks, quotes and line ends as a spreadsheet saves them.
class JournalLineReader
{
public:
    JournalLineReader();
    ~JournalLineReader();

    struct Parsed
    {
        JournalEvent event;
        LineCheck line;
    };
    // False when the line is not a whole line of the journal.
    bool Parse(QByteArrayView line, Parsed& out);
    // Every other way a checked line's date and time may be read, as their spelling allows:
    // the other of a day-first and a month-first date, each second of a minute written
    // without its seconds.
    std::vector<LineReading> OtherReadings(QByteArrayView line);
    // The kind a checked line records; nullopt for a line that is none.
    std::optional<JournalKind> CheckedKindOf(QByteArrayView line);

    // The lines of a chunk of a file, appended to lines, the number of its first line in the
    // file given; expected: room made for so many lines more. A line that is not whole is
    // altered; one that begins as a line does and ends the chunk or is closed off by the
    // next writer is cut short. A last line without its line end counts as a line.
    void ParseLines(QByteArrayView text, const QString& name, qint64 firstLine, qsizetype expected,
                    ParsedLines& lines);
    // As ParseLines, a large chunk parsed in parts side by side, one for each processor the
    // process may run on, up to four.
    static ParsedLines ParseAll(QByteArrayView text, const QString& name, qint64 firstLine);

private:
    bool Parse(QByteArrayView line, Parsed& out, std::vector<LineReading>* others);

    struct State;
    std::unique_ptr<State> m_state;
};

// The line ends in text, by the system's fast search: a month's lines are many.
qsizetype JournalLineEnds(QByteArrayView text);
