#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// How the journal spells its dates, times, amounts and numbers, and how it reads its numbers
// back; its dates, times and amounts are read as JournalValues reads them.
namespace JournalFieldText {
// Ten-thousandths rounded to cents.
qint64 Cents(qint64 currency);
// Ten-thousandths as "1234,50": two decimals, the comma a Brazilian spreadsheet reads.
QString Money(qint64 currency);
// A whole number of at most 18 digits, or empty for 0.
std::optional<qint64> ParseNumber(QByteArrayView text);
// "16/12/2026" and "08:02:05", as written.
QString DateText(const QDate& day);
QString TimeText(const QTime& time);
} // namespace JournalFieldText
