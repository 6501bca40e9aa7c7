#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A busy month's journal for benchmarks: 200,000 lines of four stations, of every kind a
// month holds, ending at BusyMonthNow.
constexpr int BusyMonthLines = 200000;
inline const QDateTime BusyMonthNow(QDate(2026, 12, 31), QTime(20, 0));

QByteArray GenerateBusyMonth();
// The month written as its file in folder; false when it cannot be.
bool WriteBusyMonth(const QString& folder);
// The floor under any reading of the month: its file's bytes read and its lines found.
qsizetype ReadBareLines(const QString& path);
