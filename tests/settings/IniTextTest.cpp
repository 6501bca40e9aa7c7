#include "settings/IniText.h"

#include <gtest/gtest.h>

namespace {

TEST(IniText, OnlyTheFirstSectionOfANameCounts)
{
    IniText ini("[Config]\na=1\n[config]\na=2\nb=3\n");
    EXPECT_EQ(ini.value("Config", "a"), "1");
    EXPECT_EQ(ini.value("Config", "b"), std::nullopt);
    ini.setValue("Config", "b", "4");
    EXPECT_EQ(ini.text(), "[Config]\na=1\nb=4\n[config]\na=2\nb=3\n");
}

TEST(IniText, KeepsAMissingFinalNewlineAndCommentedKeys)
{
    IniText ini("[Config]\n;a=1\na=2");
    EXPECT_EQ(ini.value("Config", "a"), "2");
    ini.setValue("Config", "a", "3");
    EXPECT_EQ(ini.text(), "[Config]\n;a=1\na=3");
}

} // namespace
