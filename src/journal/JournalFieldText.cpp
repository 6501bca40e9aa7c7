#include "journal/JournalFieldText.h"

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

} // namespace JournalFieldText
