#pragma once

#include <QDateTime>
#include <QString>

// Two days of two stations written by the catalogue's own code into folder, which holds the
// catalogue of tests/data/e2e/Produtos.xml as "Produtos.xml": on 2 January 2027 sales, a
// cancelled issue, a failure midway, a counter lowered, a second copy and the close; on
// 13 January sales again. The dates read both day-first and month-first where they can.
void WriteCashierDays(const QString& folder);
// The journal those days are in, and a moment after them.
QString CashierDaysJournal(const QString& folder);
QDateTime AfterCashierDays();
