/*
 * Checks which locale the program takes from the system's, with the number and date formats that
 * follow, and that Qt's own texts are translated when the translations are present.
 */
#include "common/ProgramLocale.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

TEST(ProgramLocale, PortugueseSystemsKeepTheirOwnAndEveryOtherGetsBrazils)
{
    const struct
    {
        const char* system;
        const char* used;
    } cases[] = {
        {"pt_BR", "pt_BR"}, {"pt_PT", "pt_PT"}, {"en_US", "pt_BR"},
        {"C", "pt_BR"},     {"de_DE", "pt_BR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        const QLocale used = ProgramLocale(QLocale(QString::fromLatin1(c.system)));
        EXPECT_EQ(used.name(), QString::fromLatin1(c.used));
    }
    // The C locale is replaced by Brazil's, whose separators and four-digit short year are fixed
    // here.
    const QLocale brazil = ProgramLocale(QLocale::c());
    EXPECT_EQ(brazil.toString(1234.5, 'f', 2), "1.234,50");
    EXPECT_EQ(brazil.toString(QDate(2026, 12, 16), QLocale::ShortFormat), "16/12/2026");
}

// Global because a Qt message handler is a plain function pointer, so the lambda below cannot
// capture a local list.
QStringList g_messages;

TEST(ProgramLocale, QtsTranslationComesFromItsFolderAndItsAbsenceIsNoFault)
{
    const char* const copy = "&Copy";
    QTranslator* installed = InstallQtTranslations(*QCoreApplication::instance());
    ASSERT_NE(installed, nullptr) << "qt6-translations-l10n is installed with the tests";
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", copy), "&Copiar");
    // Destroying a QTranslator also removes it from the application, so the English text must be
    // back on the next line.
    delete installed;
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", copy), copy);

    // A system without the translations: Qt keeps its English, and nothing is said.
    QTemporaryDir empty;
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; });
    EXPECT_EQ(InstallQtTranslations(*QCoreApplication::instance(), empty.path()), nullptr);
    // Put back before the checks, so that later messages are not swallowed into the list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", copy), copy);
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(u'\n').toStdString();
}

} // namespace
