#include "journal/JournalFieldText.h"

#include <algorithm>

namespace {

// A price a hand edit could make larger would overflow the report's sums.
constexpr int LargestPriceDigits = 12;

int Digits(QByteArrayView text, qsizetype at, qsizetype length)
{
    int value = 0;
    for (qsizetype i = at; i < at + length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

namespace JournalFieldText {

qint64 Cents(qint64 currency)
{
    return (currency + (currency < 0 ? -50 : 50)) / 100;
}

QString Money(qint64 currency)
{
    const qint64 cents = Cents(currency);
    return QStringLiteral("%1%2,%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(qAbs(cents) / 100)
        .arg(qAbs(cents) % 100, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> ParseMoney(QByteArrayView text)
{
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    qint64 units = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        units = units * 10 + (text[i] - '0');
    if (digits == 0 || digits > LargestPriceDigits)
        return std::nullopt;
    qint64 fraction = 0;
    int decimals = 0;
    if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals)
            if (decimals < 4)
                fraction = fraction * 10 + (text[i] - '0');
    }
    if (i != text.size())
        return std::nullopt;
    for (int d = std::min(decimals, 4); d < 4; ++d)
        fraction *= 10;
    const qint64 value = units * 10000 + fraction;
    return negative ? -value : value;
}

std::optional<qint64> ParseNumber(QByteArrayView text)
{
    if (text.isEmpty())
        return 0;
    qsizetype i = text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 18)
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

QString DateText(const QDate& day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

QString TimeText(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QDate> ParseDate(QByteArrayView text)
{
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return std::nullopt;
    const QDate day(Digits(text, 6, 4), Digits(text, 3, 2), Digits(text, 0, 2));
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

std::optional<QTime> ParseTime(QByteArrayView text)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    const QTime time(Digits(text, 0, 2), Digits(text, 3, 2), Digits(text, 6, 2));
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

} // namespace JournalFieldText
