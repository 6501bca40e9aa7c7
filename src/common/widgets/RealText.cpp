/*
 * Writes a double as a field's text in a locale's notation and reads such text back. Formatting
 * checks the size text first, rounds the value as a string of decimal digits, then adds
 * separators, sign, currency and padding. Parsing strips the spaces, group separators and currency
 * symbol and rewrites the rest in C notation for std::from_chars. Both directions need the same
 * locale, because the symbols stripped are those of the locale given. Reading a text back gives
 * the rounded number it shows, not the value it was made from.
 */
#include "common/widgets/RealText.h"

#include "common/AppError.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

struct TSizeSpec
{
    bool leftAlign = false;
    int width = -1;     // -1: no width
    int precision = -1; // -1: the kind's default
};

[[noreturn]] void RaiseFormatError(const QString& format)
{
    throw AppError(
        QStringLiteral("Formato '%1' inválido ou incompatível com o argumento").arg(format));
}

// Reads the digits at pos; -1 when there are none.
int ReadNumber(const QString& text, qsizetype& pos, const QString& format)
{
    // Comparing with the start tells a missing number from a zero: "" gives -1 and "0" gives 0.
    const qsizetype start = pos;
    qint64 number = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        number = number * 10 + (text[pos].unicode() - u'0');
        // Tested after each digit, so number is at most 100000 before the next multiplication and
        // the cast to int below cannot overflow.
        if (number > 100000) // a field never needs more; stops absurd allocations
            RaiseFormatError(format);
        ++pos;
    }
    return pos == start ? -1 : int(number);
}

// "-12.3" gives left alignment, width 12 and precision 3; an empty size keeps the defaults, and
// "10." keeps the default precision. Characters left over at the end raise the error.
TSizeSpec ParseSize(const QString& size, const QString& format)
{
    TSizeSpec layout;
    qsizetype pos = 0;
    if (pos < size.size() && size[pos] == u'-') {
        layout.leftAlign = true;
        ++pos;
    }
    layout.width = ReadNumber(size, pos, format);
    if (pos < size.size() && size[pos] == u'.') {
        ++pos;
        layout.precision = ReadNumber(size, pos, format);
    }
    if (pos != size.size())
        RaiseFormatError(format);
    return layout;
}

// The exact decimal expansion of |value| rounded to decimals places, halves away from
// zero. A double's expansion is finite, so the digit after the last kept one decides.
void RoundedDigits(double value, int decimals, QString& integerPart, QString& fraction)
{
    constexpr int exactPlaces = 1074; // enough for every double
    // The largest double has 309 integer digits, so with the point and 1074 places the text always
    // fits and the conversion's error code needs no test. Each thread allocates the buffer once.
    static thread_local std::string buffer(400 + exactPlaces, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      std::fabs(value), std::chars_format::fixed, exactPlaces);
    std::string digits(buffer.data(), result.ptr);
    const std::size_t point = digits.find('.');
    std::string intDigits = digits.substr(0, point);
    std::string fracDigits = digits.substr(point + 1);
    // Only a precision above 1074 gets here; the expansion has ended by then, so zeros are exact.
    if (decimals > int(fracDigits.size()))
        fracDigits.append(decimals - fracDigits.size(), '0');
    // The stored value is rounded, not the number as typed: 0.125 to two places is exactly half
    // and gives 0.13, while 1.005 is stored slightly below half and gives 1.00.
    const bool roundUp = decimals < int(fracDigits.size()) && fracDigits[decimals] >= '5';
    fracDigits.resize(decimals);
    if (roundUp) {
        // The carry runs through both parts as one number. 9.996 to two places is "999", turns to
        // "000", gets a leading 1 and becomes "1000". The split therefore counts from the right
        // and gives "10" and "00".
        std::string all = intDigits + fracDigits;
        int i = int(all.size()) - 1;
        while (i >= 0 && all[i] == '9')
            all[i--] = '0';
        if (i >= 0)
            ++all[i];
        else
            all.insert(all.begin(), '1');
        intDigits = all.substr(0, all.size() - decimals);
        fracDigits = all.substr(all.size() - decimals);
    }
    integerPart = QString::fromLatin1(intDigits);
    fraction = QString::fromLatin1(fracDigits);
}

QString Grouped(const QString& digits, const QString& separator)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts the digits still to come: "1234567" gets a separator before the 2 and the 5. The
        // test on i keeps "123" from starting with one.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

int CurrencyDecimals(const QLocale& locale)
{
    // The fixed symbol keeps a currency symbol that contains the decimal point from being found in
    // its place. "$0.00" gives 2.
    const QString zero = locale.toCurrencyString(0.0, QStringLiteral("$"));
    const qsizetype point = zero.indexOf(locale.decimalPoint());
    if (point < 0)
        return 0;
    int count = 0;
    for (qsizetype i = point + locale.decimalPoint().size(); i < zero.size(); ++i) {
        if (!zero[i].isDigit())
            break;
        ++count;
    }
    return count;
}

// Spaces that the locale data writes as no-break spaces become plain ones, so that
// reading the text back removes them.
QString PlainSpaces(QString text)
{
    text.replace(QChar(0x00A0), u' ');
    text.replace(QChar(0x202F), u' ');
    return text;
}

// The amount comes without a sign; sign, symbol and their places come from the pattern. "$1" with
// "1,234.50" becomes "$1,234.50". Only the pattern's spaces are made plain, since ParseRealText
// removes the amount's group separators by themselves.
QString WithCurrency(const QString& amount, bool negative, const QLocale& locale)
{
    // The locale's pattern, taken from how it writes one unit.
    const QString one = locale.toString(1);
    QString pattern =
        PlainSpaces(locale.toCurrencyString(negative ? -1.0 : 1.0, locale.currencySymbol(), 0));
    const qsizetype at = pattern.lastIndexOf(one);
    // A pattern in which the unit cannot be found leaves the amount without its symbol, but with
    // its sign.
    if (at < 0)
        return (negative ? QStringLiteral("-") : QString()) + amount;
    return pattern.replace(at, one.size(), amount);
}

} // namespace

// With a comma for groups and a point for decimals, 1234.5 as fNumber in size "10.2" becomes
// "1,234.50", which is 8 characters and gets two spaces in front.
QString FormatRealText(double value, TRealFormat kind, const QString& size, const QLocale& locale)
{
    // The letter serves only the error message; the formatting goes by kind.
    const QChar letter = kind == fMoney ? u'm' : kind == fFixed ? u'f' : u'n';
    const QString format = u'%' + size + letter;
    const TSizeSpec layout = ParseSize(size, format);

    QString text;
    // Neither NAN nor INF can be read back by ParseRealText, which raises its error for them.
    if (std::isnan(value)) {
        text = QStringLiteral("NAN");
    } else if (std::isinf(value)) {
        text = value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    } else {
        const int decimals = layout.precision >= 0 ? layout.precision
                             : kind == fMoney      ? CurrencyDecimals(locale)
                                                   : 2;
        QString integerPart, fraction;
        RoundedDigits(value, decimals, integerPart, fraction);
        // A value that rounds to zero shows no sign.
        const bool negative = value < 0 && (integerPart.count(u'0') != integerPart.size() ||
                                            fraction.count(u'0') != fraction.size());
        QString amount =
            kind == fFixed ? integerPart : Grouped(integerPart, locale.groupSeparator());
        if (decimals > 0)
            amount += locale.decimalPoint() + fraction;
        if (kind == fMoney)
            text = WithCurrency(amount, negative, locale);
        else
            text = negative ? u'-' + amount : amount;
    }
    // The width only pads: a longer text is kept whole, and a width of -1 or 0 adds nothing.
    if (text.size() < layout.width) {
        const QString fill(layout.width - text.size(), u' ');
        text = layout.leftAlign ? text + fill : fill + text;
    }
    return text;
}

// With "." for groups, "," for decimals and "R$" as the symbol, "R$ 1.234,50" shrinks to "1234,50"
// and is converted as "1234.50".
double ParseRealText(const QString& text, const QLocale& locale)
{
    if (text.isEmpty() || text == u"-")
        return 0;
    QString cleaned = text;
    cleaned.remove(u' ');
    const QString thousands = locale.groupSeparator();
    if (!thousands.isEmpty())
        cleaned.remove(thousands);
    const QString currency = locale.currencySymbol();
    if (!currency.isEmpty()) {
        const qsizetype at = cleaned.indexOf(currency);
        if (at >= 0)
            cleaned.remove(at, currency.size());
    }

    // Rewritten in C notation for an exact conversion.
    const QString decimal = locale.decimalPoint();
    std::string plain;
    qsizetype pos = 0;
    const qsizetype n = cleaned.size();
    // The bound is part of the test, so the loops below may call it at the end of the text. Only
    // ASCII digits count.
    auto isDigit = [&](qsizetype i) { return i < n && cleaned[i] >= u'0' && cleaned[i] <= u'9'; };
    // A plus sign is skipped and not copied, because std::from_chars accepts only a minus in
    // front.
    if (pos < n && (cleaned[pos] == u'+' || cleaned[pos] == u'-')) {
        if (cleaned[pos] == u'-')
            plain += '-';
        ++pos;
    }
    bool anyDigit = false;
    while (isDigit(pos)) {
        plain += char(cleaned[pos++].unicode());
        anyDigit = true;
    }
    bool hasPoint = false;
    if (!decimal.isEmpty() && QStringView(cleaned).mid(pos).startsWith(decimal)) {
        hasPoint = true;
        pos += decimal.size();
        plain += '.';
        while (isDigit(pos)) {
            plain += char(cleaned[pos++].unicode());
            anyDigit = true;
        }
    }
    bool valid = anyDigit || hasPoint;
    // A decimal separator alone counts as zero: it becomes ".0". Text with neither digit nor
    // separator stays invalid.
    if (!anyDigit)
        plain += '0';
    if (valid && pos < n && (cleaned[pos] == u'e' || cleaned[pos] == u'E')) {
        ++pos;
        plain += 'e';
        if (pos < n && (cleaned[pos] == u'+' || cleaned[pos] == u'-'))
            plain += char(cleaned[pos++].unicode());
        // An exponent needs at least one digit, so "1e" and "1e+" are errors.
        valid = isDigit(pos);
        while (isDigit(pos))
            plain += char(cleaned[pos++].unicode());
    }
    // The whole text must have been used: "12x" stops at the x and fails.
    valid = valid && pos == n;

    double value = 0;
    if (valid) {
        const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
        if (result.ec == std::errc::result_out_of_range) {
            // Too small to hold is zero; too large stays an error.
            const std::size_t e = plain.find('e');
            const std::string mantissa = plain.substr(0, e);
            // std::from_chars reports both ends of the range with the same code and leaves value
            // alone, so the text has to tell them apart: "1e-400" becomes zero through the minus
            // of its exponent, "1e400" stays an error.
            const bool tiny = (e != std::string::npos && plain[e + 1] == '-') ||
                              mantissa.find_first_of("123456789") > mantissa.find('.');
            valid = tiny;
            value = plain[0] == '-' ? -0.0 : 0.0;
        } else {
            valid = result.ec == std::errc() && result.ptr == plain.data() + plain.size() &&
                    std::isfinite(value);
        }
    }
    if (!valid)
        throw AppError(QStringLiteral("'%1' não é um número válido").arg(cleaned));
    return value;
}
