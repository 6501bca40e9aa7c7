#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

// The program prints Brazilian money and dates. A system in Portuguese keeps its own
// regional settings; any other language gets Brazil's (decimal comma, thousands point,
// dd/mm/yyyy), so that a computer installed in English still prints "R$ 6,50".
QLocale ProgramLocale(const QLocale& system);
// Makes ProgramLocale(the system's) the default of every QLocale() from now on.
void ApplyProgramLocale();

// Qt's own texts (a field's context menu, standard buttons, its input messages) in the
// program's language, Brazilian Portuguese, whatever the system's language. The
// translator belongs to app; nullptr when folder holds no translation, and then Qt
// speaks its English as before: a missing translation is no reason not to start.
QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& folder);
// The same from the folder the Qt installation keeps its translations in.
QTranslator* InstallQtTranslations(QCoreApplication& app);
