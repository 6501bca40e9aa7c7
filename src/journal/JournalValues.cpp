#include "journal/JournalValues.h"

#include <algorithm>
#include <cmath>

namespace JournalValues {

namespace {

constexpr int SecondsPerDay = 24 * 60 * 60;
// A price a hand edit could make larger would overflow the report's sums.
constexpr int LargestAmountDigits = 12;
// A spreadsheet's day 0.
const QDate DayZero(1899, 12, 30);

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of the space at the start of text: blanks, and the no-break spaces a
// spreadsheet puts between a currency and its number.
qsizetype SpaceAt(QByteArrayView text, qsizetype at)
{
    if (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        return 1;
    if (text.sliced(at).startsWith("\xC2\xA0"))
        return 2;
    if (text.sliced(at).startsWith("\xE2\x80\xAF"))
        return 3;
    return 0;
}

QByteArrayView Trimmed(QByteArrayView text)
{
    // Nearly every field has no space around it.
    if (text.isEmpty())
        return text;
    const uchar front = uchar(text.front()), back = uchar(text.back());
    if (front != ' ' && front != '\t' && front != 0xC2 && front != 0xE2 && back != ' ' &&
        back != '\t' && back != 0xA0 && back != 0xAF)
        return text;
    while (const qsizetype n = SpaceAt(text, 0))
        text = text.sliced(n);
    for (;;) {
        qsizetype n = 0;
        for (const qsizetype length : {1, 2, 3})
            if (text.size() >= length && SpaceAt(text, text.size() - length) == length)
                n = length;
        if (n == 0)
            return text;
        text.chop(n);
    }
}

bool AllDigits(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), IsDigit);
}

// The value of text when it is all digits, from least to most (at most 9) of them.
std::optional<int> Number(QByteArrayView text, qsizetype least, qsizetype most)
{
    if (text.size() < least || text.size() > std::min<qsizetype>(most, 9))
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "0,3347" or ".3347" as a fraction of a day, in whole seconds; the digits after the
// separator are given.
std::optional<int> SecondsOfFraction(QByteArrayView digits)
{
    long double fraction = 0;
    long double scale = 1;
    for (const char c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
        scale /= 10;
        fraction += (c - '0') * scale;
    }
    const int seconds = int(std::lround(fraction * SecondsPerDay));
    return std::min(seconds, SecondsPerDay - 1);
}

QTime TimeOfSeconds(int seconds)
{
    return QTime(0, 0).addSecs(seconds);
}

// Splits a number at its one decimal separator, "." or ",": whole and fraction, or
// nothing when it is no such number.
std::optional<std::pair<QByteArrayView, QByteArrayView>> DecimalParts(QByteArrayView text)
{
    qsizetype separator = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            continue;
        if ((text[i] != ',' && text[i] != '.') || separator >= 0)
            return std::nullopt;
        separator = i;
    }
    if (separator < 0)
        return std::pair{text, QByteArrayView()};
    return std::pair{text.first(separator), text.sliced(separator + 1)};
}

void Add(Dates& dates, const QDate& date)
{
    if (!date.isValid())
        return;
    for (int i = 0; i < dates.count; ++i)
        if (dates.candidates[size_t(i)] == date)
            return;
    dates.candidates[size_t(dates.count++)] = date;
}

} // namespace

Dates ParseDate(QByteArrayView text)
{
    // As the journal writes it, first.
    if (text.size() == 10 && text[2] == '/' && text[5] == '/') {
        const std::optional<int> x = Number(text.first(2), 2, 2),
                                 y = Number(text.sliced(3, 2), 2, 2),
                                 year = Number(text.sliced(6), 4, 4);
        Dates dates;
        if (x && y && year) {
            Add(dates, QDate(*year, *y, *x));
            Add(dates, QDate(*year, *x, *y));
        }
        return dates;
    }
    text = Trimmed(text);
    // A time after the date ("02/01/2027 08:02", ISO's "2027-01-02T08:02:05") must be one,
    // but the journal's time is its own column.
    qsizetype cut = 0;
    while (cut < text.size() && text[cut] != ' ' && text[cut] != 'T')
        ++cut;
    if (cut < text.size() && !ParseTime(text.sliced(cut + 1)))
        return {};
    const QByteArrayView day = text.first(cut);

    Dates dates;
    if (const auto serial = DecimalParts(day)) {
        // A spreadsheet's day number, the time as its fraction: five digits are the years
        // 1927 to 2173.
        const std::optional<int> days = Number(serial->first, 5, 5);
        if (days && AllDigits(serial->second))
            Add(dates, DayZero.addDays(*days));
        return dates;
    }

    qsizetype first = -1;
    for (qsizetype i = 0; i < day.size(); ++i)
        if (!IsDigit(day[i])) {
            first = i;
            break;
        }
    if (first < 0 || (day[first] != '/' && day[first] != '-' && day[first] != '.'))
        return {};
    const char mark = day[first];
    const qsizetype second = day.indexOf(mark, first + 1);
    if (second < 0)
        return {};
    const QByteArrayView a = day.first(first);
    const QByteArrayView b = day.sliced(first + 1, second - first - 1);
    const QByteArrayView c = day.sliced(second + 1);

    if (a.size() == 4) {
        const std::optional<int> year = Number(a, 4, 4), month = Number(b, 1, 2),
                                 dayOfMonth = Number(c, 1, 2);
        if (year && month && dayOfMonth)
            Add(dates, QDate(*year, *month, *dayOfMonth));
        return dates;
    }
    const std::optional<int> x = Number(a, 1, 2), y = Number(b, 1, 2);
    std::optional<int> year = Number(c, 4, 4);
    if (!year && c.size() == 2)
        if (const std::optional<int> shortYear = Number(c, 2, 2))
            year = 2000 + *shortYear;
    if (!x || !y || !year)
        return {};
    Add(dates, QDate(*year, *y, *x));
    Add(dates, QDate(*year, *x, *y));
    return dates;
}

std::optional<TimeOfDay> ParseTime(QByteArrayView text)
{
    // As the journal writes it, first.
    if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
        const std::optional<int> h = Number(text.first(2), 2, 2),
                                 m = Number(text.sliced(3, 2), 2, 2),
                                 s = Number(text.sliced(6), 2, 2);
        if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59)
            return std::nullopt;
        return TimeOfDay{QTime(*h, *m, *s), true};
    }
    text = Trimmed(text);
    // "AM" and "PM" in any case, a space or none before them.
    int halfDay = -1;
    if (text.size() >= 2) {
        const QByteArrayView mark = text.last(2);
        const bool m = mark[1] == 'M' || mark[1] == 'm';
        if (m && (mark[0] == 'A' || mark[0] == 'a'))
            halfDay = 0;
        else if (m && (mark[0] == 'P' || mark[0] == 'p'))
            halfDay = 1;
        if (halfDay >= 0)
            text = Trimmed(text.chopped(2));
    }

    if (!text.contains(':')) {
        // A time the spreadsheet turned into a number: the fraction of the day.
        const auto parts = DecimalParts(text);
        if (halfDay >= 0 || !parts || parts->first != "0")
            return std::nullopt;
        const std::optional<int> seconds = SecondsOfFraction(parts->second);
        if (!seconds)
            return std::nullopt;
        return TimeOfDay{TimeOfSeconds(*seconds), true};
    }

    const qsizetype colon = text.indexOf(':');
    const qsizetype secondColon = text.indexOf(':', colon + 1);
    const std::optional<int> hours = Number(text.first(colon), 1, 2);
    const QByteArrayView minutesText =
        text.sliced(colon + 1, (secondColon < 0 ? text.size() : secondColon) - colon - 1);
    const std::optional<int> minutes = Number(minutesText, 2, 2);
    if (!hours || !minutes || *minutes > 59)
        return std::nullopt;
    int seconds = 0;
    if (secondColon >= 0) {
        const auto parts = DecimalParts(text.sliced(secondColon + 1));
        const std::optional<int> whole = parts ? Number(parts->first, 2, 2) : std::nullopt;
        if (!whole || *whole > 59 || !AllDigits(parts->second))
            return std::nullopt;
        // A fraction of a second is rounded, as a spreadsheet shows it.
        seconds = *whole + (!parts->second.isEmpty() && parts->second[0] >= '5' ? 1 : 0);
    }
    int hour = *hours;
    if (halfDay >= 0) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + 12 * halfDay;
    } else if (hour > 23) {
        return std::nullopt;
    }
    const int total = std::min(hour * 3600 + *minutes * 60 + seconds, SecondsPerDay - 1);
    return TimeOfDay{TimeOfSeconds(total), secondColon >= 0};
}

std::optional<qint64> ParseAmount(QByteArrayView text)
{
    // As the journal writes it, first: "-1234,50".
    if (text.size() >= 4 && text[text.size() - 3] == ',') {
        const qsizetype sign = text[0] == '-' ? 1 : 0;
        const std::optional<int> cents = Number(text.last(2), 2, 2);
        const QByteArrayView whole = text.sliced(sign, text.size() - 3 - sign);
        if (cents && !whole.isEmpty() && whole.size() <= LargestAmountDigits && AllDigits(whole)) {
            qint64 units = 0;
            for (const char c : whole)
                units = units * 10 + (c - '0');
            const qint64 value = units * 10000 + *cents * 100;
            return sign ? -value : value;
        }
    }
    text = Trimmed(text);
    bool negative = false;
    if (text.startsWith('-')) {
        negative = true;
        text = Trimmed(text.sliced(1));
    }
    if (text.startsWith("R$")) {
        text = Trimmed(text.sliced(2));
        if (!negative && text.startsWith('-')) {
            negative = true;
            text = text.sliced(1);
        }
    }
    if (text.isEmpty() || !IsDigit(text[0]))
        return std::nullopt;

    // The separators, and which of them is the decimal one.
    qsizetype points = 0, commas = 0, lastSeparator = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            continue;
        if (text[i] == '.')
            ++points;
        else if (text[i] == ',')
            ++commas;
        else
            return std::nullopt;
        if (i + 1 == text.size() || !IsDigit(text[i + 1]))
            return std::nullopt; // two separators together, or one at the end
        lastSeparator = i;
    }
    qsizetype decimal = -1;
    char grouping = '\0';
    if (points > 0 && commas > 0) {
        decimal = lastSeparator;
        grouping = text[decimal] == ',' ? '.' : ',';
        if ((text[decimal] == ',' ? commas : points) != 1)
            return std::nullopt;
    } else if (points + commas == 1) {
        const QByteArrayView lead = text.first(lastSeparator);
        const bool thousands =
            text.size() - lastSeparator - 1 == 3 && lead.size() <= 3 && lead != "0";
        if (thousands)
            grouping = text[lastSeparator];
        else
            decimal = lastSeparator;
    } else if (points + commas > 1) {
        grouping = points > 0 ? '.' : ',';
    }

    // The whole part: groups of three after the first, where thousands are separated.
    const QByteArrayView whole = decimal < 0 ? text : text.first(decimal);
    qint64 units = 0;
    int digits = 0;
    qsizetype group = 0;
    bool grouped = false;
    for (const char c : whole) {
        if (c == grouping) {
            if (group == 0 || group > 3 || (grouped && group != 3))
                return std::nullopt;
            grouped = true;
            group = 0;
            continue;
        }
        if (++digits > LargestAmountDigits)
            return std::nullopt;
        units = units * 10 + (c - '0');
        ++group;
    }
    if (grouped && group != 3)
        return std::nullopt;

    qint64 fraction = 0;
    int decimals = 0;
    if (decimal >= 0)
        for (const char c : text.sliced(decimal + 1))
            if (decimals < 4) {
                fraction = fraction * 10 + (c - '0');
                ++decimals;
            }
    for (; decimals < 4; ++decimals)
        fraction *= 10;
    const qint64 value = units * 10000 + fraction;
    return negative ? -value : value;
}

} // namespace JournalValues
