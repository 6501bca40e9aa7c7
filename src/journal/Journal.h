#pragma once

#include "journal/JournalCheck.h"
#include "journal/JournalEvent.h"
#include "journal/JournalNotFlushed.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

// The journal of every voucher event, one file a month in the data folder
// ("Movimento-2026-12.csv"), in a form a Brazilian spreadsheet opens as it is: UTF-8 with a
// byte-order mark, a header line, fields separated by semicolons, decimal commas. Lines are
// only ever appended. Every line carries a running number and a check over the line before
// and its own values, so that a line changed, removed or put in by hand is told apart,
// while a spreadsheet's save (quotes dropped, other line ends, its own spelling of dates,
// times and amounts) changes nothing. A text that a spreadsheet would run as a formula is written
// behind an apostrophe and read back as it was.
//
// What a caller that keeps no writer or reader of its own needs, on the system's disk.
namespace Journal {
QString FileFor(const QString& folder, const QDate& month);
// Every line of the file, as JournalReader::Read.
QVector<JournalEvent> Read(const QString& path);
// Appends events to path's folder and waits until they are on disk, as
// JournalWriter::Append; returns the running number of the last line.
qint64 Append(const QString& path, const QVector<JournalEvent>& events);
QByteArray Header();
QByteArray Line(const JournalEvent& event, JournalChain& chain);
// Ten-thousandths as the journal writes money: "1234,50", and back from any spelling of it.
QString MoneyText(qint64 currency);
std::optional<qint64> ParseMoneyText(QStringView text);
} // namespace Journal
