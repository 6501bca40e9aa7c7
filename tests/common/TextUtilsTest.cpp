/*
 * Checks the small text helpers, mostly through tables of input and expected result. The edge
 * cases are the point: widths of zero or less, text longer than its width, letters outside the
 * table of capitals, and limits on splitting.
 */
#include "common/TextUtils.h"

#include <gtest/gtest.h>

namespace {

// Holds the function itself, so that one table can cover all three ways of padding.
struct PadCase
{
    QString (*pad)(const QString&, int);
    const char* name;
    QString text;
    int width;
    QString expected;
};

TEST(TextUtils, StrZeroPadsButNeverCuts)
{
    EXPECT_EQ(StrZero(42, 5), "00042");
    EXPECT_EQ(StrZero(123456, 5), "123456");
    EXPECT_EQ(StrZero(8, 2), "08");
    // The number is turned into text first and then padded, so the zero lands before the minus
    // sign. Text has its outer white space trimmed before padding, as the next line shows.
    EXPECT_EQ(StrZero(-5, 3), "0-5");
    EXPECT_EQ(StrZero(QStringLiteral(" \t7\n"), 3), "007");
    EXPECT_EQ(StrZero(QStringLiteral("abc"), 2), "abc");
}

TEST(TextUtils, ReplicateAndSpaces)
{
    EXPECT_EQ(ReplicateStr("=", 0), "");
    EXPECT_EQ(ReplicateStr("=", -3), "");
    EXPECT_EQ(ReplicateStr("ab", 3), "ababab");
    EXPECT_EQ(SpaceStr(2), "  ");
}

TEST(TextUtils, Padding)
{
    const PadCase cases[] = {
        {PadRight, "right", "abc", 5, "abc  "},
        {PadRight, "right cut", "abcdef", 4, "abcd"},
        {PadRight, "right zero", "abc", 0, ""},
        {PadRight, "right negative", "abc", -2, ""},
        {PadLeft, "left", "abc", 5, "  abc"},
        {PadLeft, "left keeps the beginning", "abcdef", 4, "abcd"},
        {PadCenter, "odd width, even text", "ab", 5, " ab "},
        {PadCenter, "even width, odd text", "abc", 6, "  abc "},
        {PadCenter, "11 in 40", QString(11, u'x'), 40, QString(15, u' ') + QString(11, u'x') + QString(14, u' ')},
        {PadCenter, "6 in 40", QString(6, u'x'), 40, QString(17, u' ') + QString(6, u'x') + QString(17, u' ')},
        {PadCenter, "6 in 33", QString(6, u'x'), 33, QString(13, u' ') + QString(6, u'x') + QString(13, u' ')},
        {PadCenter, "5 in 33", QString(5, u'x'), 33, QString(14, u' ') + QString(5, u'x') + QString(14, u' ')},
        {PadCenter, "too long", "abcdefgh", 5, "abcde"},
    };
    for (const PadCase& c : cases)
        EXPECT_EQ(c.pad(c.text, c.width), c.expected) << c.name;
}

TEST(TextUtils, UpperCaseAccentsUsesItsTableOnly)
{
    EXPECT_EQ(UpperCaseAccents(QStringLiteral("pão de queijo")), QStringLiteral("PÃO DE QUEIJO"));
    EXPECT_EQ(UpperCaseAccents(QStringLiteral("crème")), QStringLiteral("CRèME"));
    EXPECT_EQ(UpperCaseAccents(QStringLiteral("áâãàéêíóôõúüûçñ")),
              QStringLiteral("ÁÂÃÀÉÊÍÓÔÕÚÜÛÇÑ"));
    // Letters missing from the table stay small, even where Unicode has a capital for them.
    EXPECT_EQ(UpperCaseAccents(QStringLiteral("ìòùîëïöäß")), QStringLiteral("ìòùîëïöäß"));
}

TEST(TextUtils, SimNao)
{
    EXPECT_EQ(BoolToSimNao(true), "Sim");
    EXPECT_EQ(BoolToSimNao(false), QStringLiteral("Não"));
    for (const char* yes : {"sim", "Sim", "SIM", "sIm"})
        EXPECT_TRUE(SimNaoToBool(yes)) << yes;
    // Only the word "sim" in any case is true; nothing is trimmed, so " sim" is false.
    for (QString no : {QStringLiteral("Não"), QStringLiteral("S"), QStringLiteral(""),
                       QStringLiteral("true"), QStringLiteral(" sim")})
        EXPECT_FALSE(SimNaoToBool(no)) << no.toStdString();
}

TEST(TextUtils, OnlyDigitsAndIif)
{
    EXPECT_EQ(OnlyDigits("#27,#109"), "27109");
    EXPECT_EQ(OnlyDigits(QStringLiteral("a١b")), ""); // only ASCII digits count
    EXPECT_EQ(IifVariant(true, 1, "x"), QVariant(1));
    EXPECT_EQ(IifVariant(false, 1, "x"), QVariant("x"));
}

TEST(TextUtils, SplitByChar)
{
    struct Case
    {
        QString text;
        int limit;
        QStringList expected;
    } const cases[] = {
        {"", 0, {""}},
        {"a;b;", 0, {"a", "b", ""}},
        {"a;b;", -1, {"a", "b", ""}},
        {"a;b;c", 2, {"a", "b"}},
        {"a;b;c", 1, {"a"}},
        {"ab", 1, {"ab"}},
        {";;", 0, {"", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitByChar(c.text, u';', c.limit), c.expected)
            << c.text.toStdString() << " limit " << c.limit;
}

} // namespace
