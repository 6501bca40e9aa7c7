/*
 * Checks the text TProductPacketWriter makes from product records, down to the byte. Whole packets
 * are compared with the shared head and tail around the expected rows, while escaping and number
 * formatting are also called directly, so that a mismatch there points to one step. Prices get a
 * table of edge cases and a sweep against std::to_chars. The last test sends written packets
 * through TProductPacketReader, so there the writer and the reader must agree with each other.
 */
#include "CataloguePacket.h"
#include "dataset/TProductPacketReader.h"
#include "dataset/TProductPacketWriter.h"

#include <QByteArray>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>

namespace {

const QByteArray& Head = CataloguePacketHead;
const QByteArray& Tail = CataloguePacketTail;

TProductRecord Product(qint32 id, const QByteArray& produto, double preco, qint32 contador)
{
    TProductRecord record;
    record.id = id;
    record.produto = produto;
    record.preco = preco;
    record.contador = contador;
    return record;
}

TEST(ProductPacketWriter, EmptyCatalogueIsTheFieldListAndNoRows)
{
    EXPECT_EQ(TProductPacketWriter::Write({}), Head + Tail);
}

TEST(ProductPacketWriter, TwoProductsByteForByte)
{
    const QVector<TProductRecord> records = {
        Product(143015123, "P\xE3o de queijo", 5.5, 12),
        Product(-7, "Caf\xE9 \"forte\" & <b>", 10, 0),
    };
    // Accented letters are single bytes in the packet. Raw literals do not process escapes, so
    // "\xE3" and "\xE9" stand in ordinary literals between the raw ones.
    EXPECT_EQ(TProductPacketWriter::Write(records),
              Head +
                  R"(<ROW Id="143015123" Produto="P)"
                  "\xE3"
                  R"(o de queijo" Preco="5.5" Contador="12"/>)"
                  R"(<ROW Id="-7" Produto="Caf)"
                  "\xE9"
                  R"( &quot;forte&quot; &amp; &lt;b&gt;" Preco="10" Contador="0"/>)" +
                  Tail);
}

TEST(ProductPacketWriter, NullFieldsHaveNoAttribute)
{
    // The expected rows show what NewRecord gives: Contador is 0 and not null, the other fields
    // are null. onlyPrice turns that round, and clears the null flag of Preco separately from
    // setting its value.
    TProductRecord onlyCounter = TProductRecord::NewRecord();
    TProductRecord onlyPrice = TProductRecord::NewRecord();
    onlyPrice.setNull(ProductField::Contador, true);
    onlyPrice.setNull(ProductField::Preco, false);
    onlyPrice.preco = 0.1;
    EXPECT_EQ(TProductPacketWriter::Write({onlyCounter, onlyPrice}),
              Head + R"(<ROW Contador="0"/><ROW Preco="0.1"/>)" + Tail);
}

TEST(ProductPacketWriter, EscapesEveryCharacterOfTheTable)
{
    QByteArray out;
    TProductPacketWriter::AppendEscaped(out, "\t\n\r\"&'<>\\ \xE7\x80/");
    EXPECT_EQ(out, "&#009;&#010;&#013;&quot;&amp;&apos;&lt;&gt;&#092; \xE7\x80/");
}

TEST(ProductPacketWriter, ControlCharactersThatXmlCannotCarryBecomeQuestionMarks)
{
    QByteArray out;
    // The literal is split because \x takes every hex digit that follows: "\x01b" would be the
    // single byte 0x1B.
    TProductPacketWriter::AppendEscaped(out, QByteArray("a\x01"
                                                        "b\x1F",
                                                        4));
    EXPECT_EQ(out, "a?b?");
}

struct FloatCase
{
    double value;
    const char* text;
};

class FloatForm : public testing::TestWithParam<FloatCase>
{};

TEST_P(FloatForm, WritesTheShortestFormOfAtMost16Digits)
{
    EXPECT_EQ(TProductPacketWriter::FormatFloat(GetParam().value), GetParam().text);
}

// Plain notation holds for 0.00001 and for 16 integer digits, while 1e-7 and 1e16 take an
// exponent. 12345678901234567 has 17 digits: dropping the final 7 rounds ...456 up to ...457.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatForm,
    testing::Values(FloatCase{0, "0"}, FloatCase{5.5, "5.5"}, FloatCase{10, "10"},
                    FloatCase{0.1, "0.1"}, FloatCase{1234.5, "1234.5"}, FloatCase{-4.25, "-4.25"},
                    FloatCase{100000, "100000"}, FloatCase{0.00001, "0.00001"},
                    FloatCase{0.000012, "0.000012"}, FloatCase{1e-7, "1E-7"},
                    FloatCase{1.5e-7, "1.5E-7"}, FloatCase{1e21, "1E21"},
                    FloatCase{1234567890123456.0, "1234567890123456"}, FloatCase{1e16, "1E16"},
                    FloatCase{12345678901234567.0, "1.234567890123457E16"},
                    // Needs 17 digits to read back exactly: the 16-digit rounding is written.
                    FloatCase{0.30000000000000004, "0.3"}, FloatCase{1.0 / 3, "0.3333333333333333"},
                    FloatCase{123456789012345680000.0, "1.234567890123457E20"},
                    // Rounding up would overflow and make the file unreadable.
                    FloatCase{DBL_MAX, "1.797693134862315E308"},
                    FloatCase{-DBL_MAX, "-1.797693134862315E308"}, FloatCase{5e-324, "5E-324"}));

TEST(ProductPacketWriter, PricesTakeTheShortestDigitsThatReadBack)
{
    // Sums and products of prices, as a till makes them, against the general search.
    for (int i = -20000; i < 20000; ++i) {
        for (const double value : {i * 0.01, i * 0.05 + 0.1, i / 4.0, i * 1.1, i * 123456.7891}) {
            char buffer[64];
            // Without a precision, to_chars gives the fewest digits that read back as the same
            // double.
            const auto end =
                std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
            const QByteArray shortest(buffer, end.ptr - buffer);
            QByteArray digits = shortest;
            // Leaves the significant digits for counting: "-0.07" becomes "007" and then "7". A
            // lone "0" is kept.
            digits.replace("-", "").replace(".", "");
            while (digits.startsWith('0') && digits.size() > 1)
                digits.remove(0, 1);
            // Values that need 17 digits are passed over, since the writer rounds them: 3 * 1.1 is
            // 3.3000000000000003.
            if (digits.size() <= 16) {
                ASSERT_EQ(TProductPacketWriter::FormatFloat(value), shortest) << value;
            }
        }
    }
}

TEST(ProductPacketWriter, EveryWrittenPriceReadsBack)
{
    const auto readBack = [](double value) {
        TProductRecord record = Product(1, "x", value, 0);
        const QVector<TProductRecord> read =
            TProductPacketReader::Read(TProductPacketWriter::Write({record}), "mem.xml");
        EXPECT_EQ(read.size(), 1);
        // value(0) gives a default record when nothing was read, so a failed read shows up as a
        // failed check and not as an access out of range.
        return read.value(0).preco;
    };
    // Up to 16 digits suffice: the very same number.
    for (const double value :
         {0.1, 1.0 / 3, 2.0 / 3, 123456.789, 4.9e-324, 1e300, 1e-5, 99999.995, -0.0, 1e21, 1e-7})
        EXPECT_EQ(readBack(value), value) << value;
    // These need 17: a neighbour of the number, but never a file that cannot be read.
    for (const double value :
         {0.30000000000000004, 2.2250738585072014e-308, DBL_MAX, -DBL_MAX, 1.0000000000000002})
        EXPECT_NEAR(readBack(value), value, std::fabs(value) * 1e-15) << value;
}

} // namespace
