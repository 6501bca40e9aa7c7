#include "common/AppInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(AppInfo, AppPathIsTheExecutablesDirectory)
{
    const QString path = AppPath();
    EXPECT_TRUE(path.endsWith(u'/'));
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
    SetAppPathOverride(QStringLiteral("/tmp/x"));
    EXPECT_EQ(AppPath(), "/tmp/x/");
    SetAppPathOverride(QString());
}

TEST(AppInfo, ComputerNameIsCapitalised)
{
    const struct
    {
        QString raw;
        QString expected;
    } cases[] = {{"CAIXA01", "Caixa01"}, {"caixa-01", "Caixa-01"}, {"", ""}, {QStringLiteral("éCAIXA"), QStringLiteral("écaixa")}};
    for (const auto& c : cases) {
        SetComputerNameOverride(c.raw);
        EXPECT_EQ(ComputerNameCapitalized(), c.expected) << c.raw.toStdString();
    }
    SetComputerNameOverride(QString());
    EXPECT_FALSE(ComputerNameCapitalized().isEmpty());
}

} // namespace
