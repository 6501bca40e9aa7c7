/*
 * Pins down, character by character, the texts built for a voucher and for the question asked
 * before a counter is lowered.
 */
#include "app/VoucherIssue.h"

#include <gtest/gtest.h>

namespace {

// Padding is a minimum width, five digits for the number and three for position and total, so
// 100001 and 1000 appear in full.
TEST(VoucherText, NumberTextNeverCutsLongNumbers)
{
    EXPECT_EQ(VoucherNumberText(42, 1, 3), QStringLiteral("VALE N°: 00042 - 001/003"));
    EXPECT_EQ(VoucherNumberText(100001, 2, 2), QStringLiteral("VALE N°: 100001 - 002/002"));
    EXPECT_EQ(VoucherNumberText(7, 1000, 1000), QStringLiteral("VALE N°: 00007 - 1000/1000"));
}

// Amounts are whole ten-thousandths: 12345000 is 1234.50, and 50 is 0.005, which rounds to 0,01. A
// negative amount that rounds to zero, such as -49, loses its minus sign.
TEST(VoucherText, MoneyUsesTheLocalesSeparatorsAndRoundsHalvesAway)
{
    const struct
    {
        qint64 currency;
        const char* expected;
    } cases[] = {
        {12345000, "1.234,50"}, {45000, "4,50"}, {0, "0,00"},
        {50, "0,01"},           {49, "0,00"},    {-45000, "-4,50"},
        {-50, "-0,01"},         {-49, "0,00"},   {12345678912345, "1.234.567.891,23"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMoney(c.currency), QString::fromUtf8(c.expected)) << c.currency;
}

TEST(VoucherText, ProductLine)
{
    EXPECT_EQ(VoucherProductLine("Pastel", 12345000, true), "PASTELR$ 1.234,50");
    EXPECT_EQ(VoucherProductLine("Pastel", 12345000, false), "PASTEL");
    EXPECT_EQ(VoucherProductLine(QStringLiteral("maçã crème"), 0, true),
              QStringLiteral("MAÇÃ CRèMER$ 0,00"));
}

// Lowering 2052 by 3 leaves 2049, so 2050 to 2052 come out again. The range never starts below 1,
// and a counter at 0 has no number to repeat, hence the other wording.
TEST(VoucherText, TheQuestionBeforeLoweringACounterNamesTheNumbersThatPrintAgain)
{
    const struct
    {
        qint64 counter;
        qint32 quantity;
        const char* expected;
    } cases[] = {
        {2052, -3, "Os números 02050 a 02052 de PASTEL voltarão a ser emitidos. Confirma?"},
        {2052, -1, "O número 02052 de PASTEL voltará a ser emitido. Confirma?"},
        {2, -5, "Os números 00001 a 00002 de PASTEL voltarão a ser emitidos. Confirma?"},
        {0, -2, "O contador de PASTEL passará de 0 para -2. Confirma?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LowerCounterQuestion("Pastel", c.counter, c.quantity),
                  QString::fromUtf8(c.expected))
            << c.counter << " " << c.quantity;
}

} // namespace
