#include "common/ProgramLocale.h"

#include <QDate>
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
    const QLocale brazil = ProgramLocale(QLocale::c());
    EXPECT_EQ(brazil.toString(1234.5, 'f', 2), "1.234,50");
    EXPECT_EQ(brazil.toString(QDate(2026, 12, 16), QLocale::ShortFormat), "16/12/2026");
}

} // namespace
