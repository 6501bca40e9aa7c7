/*
 * Checks that editing INI text changes nothing but the line concerned. Each test builds the text
 * in memory, calls setValue and compares the whole result, so a change elsewhere fails too. Only
 * the last test enters through fromBytes and leaves through bytes; the others stay with QString.
 */
#include "settings/IniText.h"

#include <gtest/gtest.h>

namespace {

TEST(IniText, OnlyTheFirstSectionOfANameCounts)
{
    IniText ini("[Config]\na=1\n[config]\na=2\nb=3\n");
    EXPECT_EQ(ini.value("Config", "a"), "1");
    EXPECT_EQ(ini.value("Config", "b"), std::nullopt);
    // The new b closes the first section, ahead of [config], whose own b=3 stays untouched.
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

TEST(IniText, AWriteChangesOnlyItsOwnLine)
{
    const struct
    {
        const char* what;
        QString before;
        // Each CR or LF in a value becomes one space, so a value cannot start a section or key of
        // its own.
        QString value;
        QString after;
    } cases[] = {
        {"a line end other than the file's", "[Config]\r\na=1\nb=2\r\n", "3",
         "[Config]\r\na=1\nb=2\r\nc=3\r\n"},
        {"a changed key keeps its line end", "[Config]\nc=1\r\nd=2\n", "3",
         "[Config]\nc=3\r\nd=2\n"},
        {"a stray carriage return stays in its line", "x=\r\r\n[Config]\rz\n", "3",
         "x=\r\r\n[Config]\rz\nc=3\r\n"},
        {"no line end at the end of the file", "[Config]\na=2", "3", "[Config]\na=2\nc=3"},
        {"no line end anywhere", "x=1", "3", "x=1\r\n[Config]\r\nc=3"},
        {"a line break in the value", "[Config]\r\n", "x\r\n[Outra]\nc=9",
         "[Config]\r\nc=x  [Outra] c=9\r\n"},
    };
    for (const auto& c : cases) {
        IniText ini(c.before);
        ini.setValue("Config", "c", c.value);
        EXPECT_EQ(ini.text().toStdString(), c.after.toStdString()) << c.what;
    }
}

TEST(IniText, BytesAreTheAnsiCodePageBothWays)
{
    // Every byte, also those Windows-1252 leaves undefined, comes back as it was.
    QByteArray all;
    // A line feed would end the comment line early, so 255 of the 256 values are used.
    for (int b = 0; b < 256; ++b)
        if (b != '\n')
            all += char(b);
    const QByteArray file = "; " + all + "\n[Config]\nEmpresa=x\n";
    IniText ini = IniText::fromBytes(file);
    ini.setValue("Config", "Empresa", QStringLiteral("São"));
    EXPECT_EQ(ini.bytes(), "; " + all + "\n[Config]\nEmpresa=S\xE3o\n");
}

} // namespace
