#include "dataset/TProductPacketWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr char Header[] =
    R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)"
    R"(<FIELD attrname="Id" fieldtype="i4"/>)"
    R"(<FIELD attrname="Produto" fieldtype="string" WIDTH="50"/>)"
    R"(<FIELD attrname="Preco" fieldtype="r8" SUBTYPE="Money"/>)"
    R"(<FIELD attrname="Contador" fieldtype="i4"/>)"
    R"(</FIELDS><PARAMS/></METADATA><ROWDATA>)";
constexpr char Footer[] = "</ROWDATA></DATAPACKET>";
constexpr int MaxDigits = 16;

// Digits and decimal exponent of value in scientific form, rounded to precision digits
// after the first one, or the shortest round-trip form when precision is negative.
// Returns the number of digits written to digits (at most 17), trailing zeros removed.
int Decompose(double value, int precision, char* digits, int& exponent)
{
    char buffer[64];
    const auto result = precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                                      std::chars_format::scientific)
                                      : std::to_chars(buffer, buffer + sizeof buffer, value,
                                                      std::chars_format::scientific, precision);
    int count = 0;
    const char* p = buffer;
    if (*p == '-')
        ++p;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    std::from_chars(p + 1 + (p[1] == '+'), result.ptr, exponent);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return count;
}

// Prices are mostly whole ten-thousandths. Below 1E11 two such numbers lie more than two
// steps of a double apart, so when one reads back as value its digits, without trailing
// zeros, are the shortest form; it costs an integer conversion instead of a search.
char* FormatTenThousandths(char* out, double value, bool& done)
{
    done = false;
    if (!(std::fabs(value) < 1e11) || value == 0)
        return out;
    const double scaled = std::nearbyint(value * 10000);
    if (scaled / 10000 != value)
        return out;
    qint64 units = qint64(scaled);
    if (units < 0) {
        *out++ = '-';
        units = -units;
    }
    out = std::to_chars(out, out + 20, units / 10000).ptr;
    int fraction = int(units % 10000);
    if (fraction != 0) {
        *out++ = '.';
        int digits = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        char buffer[4];
        for (int i = digits - 1; i >= 0; --i, fraction /= 10)
            buffer[i] = char('0' + fraction % 10);
        out = std::copy(buffer, buffer + digits, out);
    }
    done = true;
    return out;
}

// Writes value's r8 form at out, which has room for 32 bytes; returns the end.
char* FormatFloatTo(char* out, double value)
{
    bool done = false;
    char* end = FormatTenThousandths(out, value, done);
    if (done)
        return end;
    char digits[24];
    int exponent = 0;
    int count = Decompose(value, -1, digits, exponent);
    if (count > MaxDigits)
        count = Decompose(value, MaxDigits - 1, digits, exponent);
    // Near the largest double the 16-digit rounding lies beyond it and would read back as
    // an overflow; the truncation still reads back as a number.
    constexpr char Largest[] = "1797693134862315";
    if (exponent == 308 && count == MaxDigits && std::memcmp(digits, Largest, MaxDigits) > 0)
        std::memcpy(digits, Largest, MaxDigits);

    if (std::signbit(value))
        *out++ = '-';
    if (count == 1 && digits[0] == '0') {
        *out++ = '0';
        return out;
    }
    if (exponent >= MaxDigits || exponent < -5) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + count, out);
        }
        *out++ = 'E';
        return std::to_chars(out, out + 8, exponent).ptr;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        return std::copy(digits, digits + count, out);
    }
    const int integerDigits = exponent + 1;
    if (count <= integerDigits) {
        out = std::copy(digits, digits + count, out);
        return std::fill_n(out, integerDigits - count, '0');
    }
    out = std::copy(digits, digits + integerDigits, out);
    *out++ = '.';
    return std::copy(digits + integerDigits, digits + count, out);
}

// The escaped form of each byte of a text value; an empty entry means the byte itself.
struct EscapeTable
{
    std::array<const char*, 256> forms{};

    constexpr EscapeTable()
    {
        // Other control characters cannot stand in an XML file at all; the data set never
        // stores them, and a file that could not be read back is worse than "?".
        for (int c = 0; c < 0x20; ++c)
            forms[c] = "?";
        forms['\t'] = "&#009;";
        forms['\n'] = "&#010;";
        forms['\r'] = "&#013;";
        forms['"'] = "&quot;";
        forms['&'] = "&amp;";
        forms['\''] = "&apos;";
        forms['<'] = "&lt;";
        forms['>'] = "&gt;";
        forms['\\'] = "&#092;";
    }
};
constexpr EscapeTable Escapes;
constexpr qsizetype LongestEscape = 6;

// An output buffer that grows by doubling and is written through a plain pointer.
class Output
{
public:
    explicit Output(qsizetype capacity) { m_bytes.resize(capacity); }

    // Room for at least n more bytes at the returned position.
    char* Reserve(qsizetype n)
    {
        if (m_length + n > m_bytes.size())
            m_bytes.resize(qMax(m_bytes.size() * 2, m_length + n));
        return m_bytes.data() + m_length;
    }
    void Commit(char* end) { m_length = end - m_bytes.constData(); }
    void Append(const char* text, qsizetype n)
    {
        char* p = Reserve(n);
        std::memcpy(p, text, size_t(n));
        Commit(p + n);
    }
    QByteArray Take()
    {
        m_bytes.truncate(m_length);
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    qsizetype m_length = 0;
};

char* AppendLiteral(char* p, const char* text)
{
    while (*text)
        *p++ = *text++;
    return p;
}

char* EscapeTo(char* p, const QByteArray& bytes)
{
    for (const char c : bytes) {
        const char* form = Escapes.forms[uchar(c)];
        if (form)
            p = AppendLiteral(p, form);
        else
            *p++ = c;
    }
    return p;
}

} // namespace

QByteArray TProductPacketWriter::FormatFloat(double value)
{
    char buffer[40];
    return QByteArray(buffer, FormatFloatTo(buffer, value) - buffer);
}

void TProductPacketWriter::AppendEscaped(QByteArray& out, const QByteArray& bytes)
{
    const qsizetype start = out.size();
    out.resize(start + bytes.size() * LongestEscape);
    out.truncate(EscapeTo(out.data() + start, bytes) - out.constData());
}

QByteArray TProductPacketWriter::Write(const QVector<TProductRecord>& records)
{
    Output out(sizeof Header + sizeof Footer + records.size() * 96);
    out.Append(Header, sizeof Header - 1);
    for (const TProductRecord& record : records) {
        char* p = out.Reserve(128 + record.produto.size() * LongestEscape);
        p = AppendLiteral(p, "<ROW");
        if (!record.isNull(ProductField::Id)) {
            p = AppendLiteral(p, R"( Id=")");
            p = std::to_chars(p, p + 12, record.id).ptr;
            *p++ = '"';
        }
        if (!record.isNull(ProductField::Produto)) {
            p = AppendLiteral(p, R"( Produto=")");
            p = EscapeTo(p, record.produto);
            *p++ = '"';
        }
        if (!record.isNull(ProductField::Preco)) {
            p = AppendLiteral(p, R"( Preco=")");
            p = FormatFloatTo(p, record.preco);
            *p++ = '"';
        }
        if (!record.isNull(ProductField::Contador)) {
            p = AppendLiteral(p, R"( Contador=")");
            p = std::to_chars(p, p + 12, record.contador).ptr;
            *p++ = '"';
        }
        p = AppendLiteral(p, "/>");
        out.Commit(p);
    }
    out.Append(Footer, sizeof Footer - 1);
    return out.Take();
}
