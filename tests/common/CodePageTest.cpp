/*
 * Converts text between Unicode and the two code pages, Windows-1252 and IBM 860, in both
 * directions and from one straight to the other, and checks the characters a page lacks and a page
 * number that is unknown.
 */
#include "common/AppError.h"
#include "common/CodePage.h"

#include <gtest/gtest.h>

namespace {

const QString Sample = QStringLiteral("Pão de Queijo, Coração, Açaí: R$ 4,50 é ótimo");

TEST(CodePage, PortugueseSampleInBothCodePages)
{
    const QByteArray cp1252 = WideToCodePage(Sample, CP_WINDOWS1252);
    // The literal is split after \xE7 because a hex escape takes in every hex digit that follows,
    // and the next letter, a, is one.
    EXPECT_EQ(cp1252, QByteArray("P\xE3o de Queijo, Cora\xE7\xE3o, A\xE7" "a\xED: R$ 4,50 \xE9 \xF3timo"));
    const QByteArray cp860 = WideToCodePage(Sample, CP_IBM860);
    EXPECT_EQ(cp860, QByteArray("P\x84o de Queijo, Cora\x87\x84o, A\x87" "a\xA1: R$ 4,50 \x82 \xA2timo"));
    EXPECT_EQ(CodePageToWide(cp1252, CP_WINDOWS1252), Sample);
    EXPECT_EQ(CodePageToWide(cp860, CP_IBM860), Sample);
    EXPECT_EQ(ConvertCodePage(cp1252, CP_IBM860, CP_ANSI), cp860);
}

TEST(CodePage, CapitalsAndTheEuroSign)
{
    EXPECT_EQ(WideToCodePage(QStringLiteral("ÃÇÉ"), CP_IBM860), QByteArray("\x8E\x80\x90"));
    EXPECT_EQ(WideToCodePage(QStringLiteral("€"), CP_ANSI), QByteArray("\x80"));
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(WideToCodePage(QStringLiteral("a€b"), CP_IBM860), QByteArray("a?b"));
    EXPECT_EQ(WideToCodePage(QStringLiteral("x\u4E2Dy"), CP_WINDOWS1252), QByteArray("x?y"));
    // One character outside the basic plane is a single "?".
    EXPECT_EQ(WideToCodePage(QString::fromUcs4(U"a\U0001F600b"), CP_WINDOWS1252), QByteArray("a?b"));
}

TEST(CodePage, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    // Includes bytes to which Windows-1252 assigns no character, such as 0x81; they must come back
    // unchanged too.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    for (int cp : {CP_WINDOWS1252, CP_IBM860})
        EXPECT_EQ(WideToCodePage(CodePageToWide(all, cp), cp), all) << cp;
}

TEST(CodePage, UnknownCodePageRaises)
{
    EXPECT_THROW(WideToCodePage("x", 99999), AppError);
}

} // namespace
