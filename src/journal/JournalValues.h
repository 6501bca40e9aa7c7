#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QTime>
#include <array>
#include <optional>

// The journal's dates, times and amounts as any spreadsheet writes them back after a save:
// the program's own "02/01/2027", "08:02:05" and "1234,50", and what a spreadsheet in
// another language or with number recognition on makes of them ("01/02/27", "8:02:05 AM",
// "1234.5", "1.234,50"). Texts are UTF-8 bytes of one field, spaces around them allowed.
namespace JournalValues {

// The dates a field may mean, the day-first reading first: "02/01/27" is 2 January or
// 1 February, and only the line's check tells which. None when it is no date.
struct Dates
{
    std::array<QDate, 2> candidates;
    int count = 0;
};
// dd/mm/yyyy, d/m/yy, m/d/yy (also with "-" or "."), yyyy-mm-dd, each perhaps followed by a
// time; a spreadsheet's day number (days since 30/12/1899) with or without its time as a
// fraction. Two-digit years are of this century.
Dates ParseDate(QByteArrayView text);

struct TimeOfDay
{
    QTime time;
    // False when the spelling had no seconds ("08:02"): time is then at second 0 and the
    // line's check tells the second.
    bool seconds = true;
};
// HH:mm:ss, H:mm, either with "AM"/"PM", perhaps with a fraction of a second; the
// fraction of a day a spreadsheet writes for a time turned into a number ("0,3347").
std::optional<TimeOfDay> ParseTime(QByteArrayView text);

// An amount as ten-thousandths: "6,5", "6.50", "1.234,50", "1,234.50", "1234", "R$ 19,00".
// Where both "." and "," appear the last one is the decimal separator; where one of them
// appears alone once and exactly three digits follow it (after a leading group other than
// "0"), it separates thousands, since the journal's money never has three decimals.
// Otherwise it is the decimal separator. At most twelve digits before it.
std::optional<qint64> ParseAmount(QByteArrayView text);

} // namespace JournalValues
