#pragma once

#include <QLocale>

// The program prints Brazilian money and dates. A system in Portuguese keeps its own
// regional settings; any other language gets Brazil's (decimal comma, thousands point,
// dd/mm/yyyy), so that a computer installed in English still prints "R$ 6,50".
QLocale ProgramLocale(const QLocale& system);
// Makes ProgramLocale(the system's) the default of every QLocale() from now on.
void ApplyProgramLocale();
