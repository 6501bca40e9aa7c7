/*
 * Checks the data folder and the computer's name, each of which can be replaced for the whole
 * process, so both tests end by passing a null string to undo the replacement.
 */
#include "common/AppInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(AppInfo, AppPathIsTheNamedFolderElseTheBuildsDefault)
{
    const QString byDefault = DefaultDataFolder(BuiltDataFolderRule()) + u'/';
    EXPECT_EQ(AppPath(), byDefault);
    SetAppPathOverride(QStringLiteral("/tmp/x"));
    EXPECT_EQ(AppPath(), "/tmp/x/");
    SetAppPathOverride(QStringLiteral("/tmp/y/"));
    EXPECT_EQ(AppPath(), "/tmp/y/");
    SetAppPathOverride(QString());
    EXPECT_EQ(AppPath(), byDefault);
}

TEST(AppInfo, ComputerNameIsCapitalised)
{
    const struct
    {
        QString raw;
        QString expected;
    } cases[] = {{"CAIXA01", "Caixa01"},
                 {"caixa-01", "Caixa-01"},
                 {"", ""},
                 {QStringLiteral("éCAIXA"), QStringLiteral("écaixa")}};
    // The first character is kept as it is, even a small é, and the rest is lowered.
    for (const auto& c : cases) {
        SetComputerNameOverride(c.raw);
        EXPECT_EQ(ComputerNameCapitalized(), c.expected) << c.raw.toStdString();
    }
    SetComputerNameOverride(QString());
    EXPECT_FALSE(ComputerNameCapitalized().isEmpty());
}

} // namespace
