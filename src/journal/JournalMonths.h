#pragma once

#include <QDate>
#include <QString>

// The journal is one file a month in the data folder: "Movimento-2026-12.csv".
namespace JournalMonths {
QString FileFor(const QString& folder, const QDate& month);
// The first day of the month a file of that name holds; invalid for another name.
QDate MonthOf(const QString& path);
// The file of the month before path's; empty when path has no such name.
QString Previous(const QString& path);
QString Next(const QString& path);
// "Movimento-2026-12.csv"
QString ShortName(const QString& path);
} // namespace JournalMonths
