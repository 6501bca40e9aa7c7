/*
 * Picks the locale for numbers and dates and, separately, loads Qt's own translations: the
 * translator asks for pt_BR whatever default locale ApplyProgramLocale has set.
 */
#include "common/ProgramLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QLocale ProgramLocale(const QLocale& system)
{
    if (system.language() == QLocale::Portuguese)
        return system;
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

void ApplyProgramLocale()
{
    QLocale::setDefault(ProgramLocale(QLocale::system()));
}

QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& folder)
{
    // The windows are written in Brazilian Portuguese, so Qt's texts are too, also where
    // the regional settings are Portugal's.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        // load or installTranslator failed. The translator is already a child of app, so without
        // this delete it would stay in memory unused until app is destroyed.
        delete translator;
        return nullptr;
    }
    return translator;
}

QTranslator* InstallQtTranslations(QCoreApplication& app)
{
    return InstallQtTranslations(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
