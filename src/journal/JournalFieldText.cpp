#include "journal/JournalFieldText.h"

#include <iterator>

namespace {

// Writes value's last digits digits, zero-padded, ending at end; returns where they begin.
char16_t* PutDigits(char16_t* end, qint64 value, int digits)
{
    for (int i = 0; i < digits || (digits == 0 && (i == 0 || value > 0)); ++i) {
        *--end = char16_t(u'0' + value % 10);
        value /= 10;
    }
    return end;
}

} // namespace

namespace JournalFieldText {

qint64 Cents(qint64 currency)
{
    return (currency + (currency < 0 ? -50 : 50)) / 100;
}

QString Money(qint64 currency)
{
    // Spelled by hand: every line of the journal writes several, and the reports many.
    const qint64 cents = Cents(currency);
    const quint64 magnitude = cents < 0 ? 0 - quint64(cents) : quint64(cents);
    char16_t text[32];
    char16_t* const end = text + std::size(text);
    char16_t* at = PutDigits(end, qint64(magnitude % 100), 2);
    *--at = u',';
    at = PutDigits(at, qint64(magnitude / 100), 0);
    if (cents < 0)
        *--at = u'-';
    return QString(reinterpret_cast<const QChar*>(at), end - at);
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
    if (!day.isValid() || day.year() < 1 || day.year() > 9999)
        return day.toString(QStringLiteral("dd/MM/yyyy"));
    char16_t text[10];
    PutDigits(text + 2, day.day(), 2);
    text[2] = u'/';
    PutDigits(text + 5, day.month(), 2);
    text[5] = u'/';
    PutDigits(text + 10, day.year(), 4);
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString TimeText(const QTime& time)
{
    if (!time.isValid())
        return QString();
    char16_t text[8];
    PutDigits(text + 2, time.hour(), 2);
    text[2] = u':';
    PutDigits(text + 5, time.minute(), 2);
    text[5] = u':';
    PutDigits(text + 8, time.second(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 8);
}

} // namespace JournalFieldText
