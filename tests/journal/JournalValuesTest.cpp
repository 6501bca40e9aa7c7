#include "journal/JournalValues.h"

#include "journal/JournalFieldText.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace JournalValues;

struct DateCase
{
    const char* text;
    std::vector<QDate> dates; // day-first first; none for no date
};

const QDate Jan2(2027, 1, 2), Feb1(2027, 2, 1), Jan13(2027, 1, 13);

const DateCase DateCases[] = {
    {"02/01/2027", {Jan2, Feb1}},
    {"02/01/27", {Jan2, Feb1}},
    {"2/1/2027", {Jan2, Feb1}},
    {" 2/1/27 ", {Jan2, Feb1}},
    {"02.01.2027", {Jan2, Feb1}},
    {"02-01-2027", {Jan2, Feb1}},
    {"02/01/2027 08:02", {Jan2, Feb1}},
    {"02/01/2027 08:02:05 AM", {Jan2, Feb1}},
    {"13/01/2027", {Jan13}},
    {"01/13/27", {Jan13}},
    {"1/13/2027", {Jan13}},
    {"02/02/2027", {QDate(2027, 2, 2)}},
    {"29/02/2028", {QDate(2028, 2, 29)}},
    {"2027-01-02", {Jan2}},
    {"2027-1-2", {Jan2}},
    {"2027-01-02T08:02:05", {Jan2}},
    {"2027-01-02 08:02:05", {Jan2}},
    {"46389", {Jan2}},       // a spreadsheet's day number
    {"46389,33478", {Jan2}}, // with its time
    {"46389.33478", {Jan2}},
    {"29/02/2027", {}},
    {"32/01/2027", {}},
    {"13/13/2027", {}},
    {"02/01/202", {}},
    {"02/01/2027x", {}},
    {"02/01-2027", {}},
    {"02/01", {}},
    {"2027-13-01", {}},
    {"02/01/2027 25:00", {}},
    {"02/01/2027 tarde", {}},
    {"4638", {}},
    {"46389,3x", {}},
    {"", {}},
    {"CAIXA01", {}},
};

TEST(JournalValues, DatesInEverySpellingWithBothReadingsWhereTheyDiffer)
{
    for (const DateCase& c : DateCases) {
        SCOPED_TRACE(c.text);
        const Dates read = ParseDate(c.text);
        std::vector<QDate> dates(read.candidates.begin(), read.candidates.begin() + read.count);
        EXPECT_EQ(dates, c.dates);
    }
}

struct TimeCase
{
    const char* text;
    QTime time; // invalid for no time
    bool seconds;
};

const TimeCase TimeCases[] = {
    {"08:02:05", QTime(8, 2, 5), true},
    {"8:02:05", QTime(8, 2, 5), true},
    {" 18:40:00 ", QTime(18, 40), true},
    {"08:02", QTime(8, 2), false},
    {"8:02", QTime(8, 2), false},
    {"08:02:05 AM", QTime(8, 2, 5), true},
    {"8:02:05am", QTime(8, 2, 5), true},
    {"06:40:00 PM", QTime(18, 40), true},
    {"6:40 PM", QTime(18, 40), false},
    {"12:00:30 AM", QTime(0, 0, 30), true},
    {"12:30:00 PM", QTime(12, 30), true},
    {"08:02:05,000", QTime(8, 2, 5), true},
    {"08:02:04.6", QTime(8, 2, 5), true},
    {"23:59:59.9", QTime(23, 59, 59), true},
    {"0,334780092592593", QTime(8, 2, 5), true}, // the fraction of a day
    {"0.777777777777778", QTime(18, 40), true},
    {"0,99998842592593", QTime(23, 59, 59), true},
    {"0", QTime(0, 0), true},
    {"24:00:00", QTime(), false},
    {"08:60", QTime(), false},
    {"08:02:60", QTime(), false},
    {"08:2", QTime(), false},
    {"13:00 PM", QTime(), false},
    {"0:30 AM", QTime(), false},
    {"08:02:05:01", QTime(), false},
    {"08:02:5", QTime(), false},
    {"1,5", QTime(), false},
    {"0,3 PM", QTime(), false},
    {"8", QTime(), false},
    {"", QTime(), false},
};

TEST(JournalValues, TimesWithAndWithoutSecondsAndAsAFractionOfTheDay)
{
    for (const TimeCase& c : TimeCases) {
        SCOPED_TRACE(c.text);
        const std::optional<TimeOfDay> read = ParseTime(c.text);
        ASSERT_EQ(read.has_value(), c.time.isValid());
        if (read) {
            EXPECT_EQ(read->time, c.time);
            EXPECT_EQ(read->seconds, c.seconds);
        }
    }
}

struct AmountCase
{
    const char* text;
    std::optional<qint64> amount; // ten-thousandths
};

const AmountCase AmountCases[] = {
    {"6,50", 65000},
    {"6,5", 65000},
    {"6.5", 65000},
    {"6.50", 65000},
    {"19", 190000},
    {"0", 0},
    {"1234,50", 12345000},
    {"1234.5", 12345000},
    {"1.234,50", 12345000},
    {"1,234.50", 12345000},
    {"1.234", 12340000}, // three digits after a lone separator: thousands
    {"1,234", 12340000},
    {"0,125", 1250}, // but never after a lone 0
    {"1234,567", 12345670},
    {"1.234.567", 12345670000},
    {"1,234,567.89", 12345678900},
    {"1.234.567,89", 12345678900},
    {"6,12345", 61234}, // a fifth decimal is dropped, as it always was
    {"-6,5", -65000},
    {"-1.234,50", -12345000},
    {"R$ 1.234,50", 12345000},
    {"R$\xC2\xA0"
     "1.234,50",
     12345000},
    {"-R$ 6,50", -65000},
    {"R$ -6,50", -65000},
    {" 6,50 ", 65000},
    {"999999999999,99", 9999999999999900},
    {"9.999.999.999.999", std::nullopt}, // thirteen digits
    {"123456789012345678901234567890", std::nullopt},
    {"", std::nullopt},
    {"-", std::nullopt},
    {"6,", std::nullopt},
    {",5", std::nullopt},
    {"6,,5", std::nullopt},
    {"1.23.4", std::nullopt},
    {"1,234,5", std::nullopt},
    {"12,34,567", std::nullopt},
    {"1234.567,89", std::nullopt},
    {"1.234,5.0", std::nullopt},
    {"1 234,50", std::nullopt},
    {"6,5x", std::nullopt},
    {"R$", std::nullopt},
    {"--6", std::nullopt},
    {"=6,5", std::nullopt},
};

TEST(JournalValues, AmountsWithOrWithoutThousandsAndDecimalsAsCommaOrPoint)
{
    for (const AmountCase& c : AmountCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAmount(c.text), c.amount);
    }
}

// What the journal writes, and that it reads back as the value written.
TEST(JournalValues, WrittenSpellingsReadBackAsWritten)
{
    using namespace JournalFieldText;
    const struct
    {
        qint64 currency;
        const char* text;
    } amounts[] = {{0, "0,00"},
                   {49, "0,00"},
                   {50, "0,01"},
                   {-50, "-0,01"},
                   {65000, "6,50"},
                   {-1000000, "-100,00"},
                   {123456789, "12345,68"},
                   {1000000000000, "100000000,00"}};
    for (const auto& a : amounts) {
        EXPECT_EQ(Money(a.currency), QString::fromLatin1(a.text)) << a.currency;
        EXPECT_EQ(ParseAmount(Money(a.currency).toLatin1()), Cents(a.currency) * 100) << a.text;
    }
    EXPECT_EQ(DateText(QDate(2027, 1, 2)), QStringLiteral("02/01/2027"));
    EXPECT_EQ(DateText(QDate(2026, 12, 31)), QStringLiteral("31/12/2026"));
    EXPECT_EQ(DateText(QDate(999, 3, 4)), QStringLiteral("04/03/0999"));
    EXPECT_EQ(DateText(QDate()), QString());
    EXPECT_EQ(TimeText(QTime(8, 2, 5)), QStringLiteral("08:02:05"));
    EXPECT_EQ(TimeText(QTime(23, 59, 59)), QStringLiteral("23:59:59"));
    EXPECT_EQ(TimeText(QTime()), QString());
}

} // namespace
