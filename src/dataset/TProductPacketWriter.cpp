#include "dataset/TProductPacketWriter.h"

#include <QStringBuilder>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace {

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
    // Rounded half away from zero by truncation, which needs no call: the check below holds
    // only where value * 10000 lies next to a whole number, so the way of rounding a half
    // never decides anything.
    qint64 units = qint64(value * 10000 + (value < 0 ? -0.5 : 0.5));
    if (double(units) / 10000 != value)
        return out;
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
    std::array<std::string_view, 256> forms{};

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

// The field list is the table's; the rest of the head and the tail are fixed.
QByteArray BuildHead()
{
    QByteArray head =
        R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)";
    for (const TProductFieldInfo& info : ProductFields) {
        head += R"(<FIELD attrname=")";
        head += info.name;
        head += R"(" fieldtype=")";
        head += info.fieldType;
        head += '"';
        if (info.width > 0)
            head += R"( WIDTH=")" + QByteArray::number(info.width) + '"';
        if (*info.subtype)
            head += R"( SUBTYPE=")" + QByteArray(info.subtype) + '"';
        head += "/>";
    }
    head += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    return head;
}

constexpr std::array<bool, 256> NeedsEscape = [] {
    std::array<bool, 256> needs{};
    for (size_t c = 0; c < needs.size(); ++c)
        needs[c] = !Escapes.forms[c].empty();
    return needs;
}();

// Out is a QByteArray or a std::string; bytes that need no escape go out in runs.
template <typename Out> void AppendEscapedTo(Out& out, const QByteArray& bytes)
{
    const char* run = bytes.constData();
    const char* const end = run + bytes.size();
    for (;;) {
        const char* p = std::find_if(run, end, [](char c) { return NeedsEscape[uchar(c)]; });
        out.append(run, p - run);
        if (p == end)
            return;
        const std::string_view form = Escapes.forms[uchar(*p)];
        out.append(form.data(), form.size());
        run = p + 1;
    }
}

// ' Id="' and so on.
const std::array<std::string, ProductFieldCount>& Prefixes()
{
    static const std::array<std::string, ProductFieldCount> prefixes = [] {
        std::array<std::string, ProductFieldCount> all;
        for (const TProductFieldInfo& info : ProductFields)
            all[size_t(info.field)] = std::string(" ") + info.name + "=\"";
        return all;
    }();
    return prefixes;
}

// The most a row can take: the fixed parts and numbers, and every byte of the description
// as its longest reference.
qsizetype RowBound(const TProductRecord& record)
{
    return 256 + 6 * record.produto.size();
}

// Writes record's ROW element at out, which has RowBound bytes of room; returns the end.
char* WriteRow(char* out, const TProductRecord& record,
               const std::array<std::string, ProductFieldCount>& prefixes)
{
    out = std::copy_n("<ROW", 4, out);
    for (const TProductFieldInfo& info : ProductFields) {
        if (record.isNull(info.field))
            continue;
        const std::string& prefix = prefixes[size_t(info.field)];
        out = std::copy(prefix.begin(), prefix.end(), out);
        switch (info.field) {
        case ProductField::Id:
            out = std::to_chars(out, out + 16, record.id).ptr;
            break;
        case ProductField::Produto: {
            // Most descriptions need no reference: runs go out whole.
            const char* run = record.produto.constData();
            const char* const end = run + record.produto.size();
            for (;;) {
                const char* p =
                    std::find_if(run, end, [](char c) { return NeedsEscape[uchar(c)]; });
                out = std::copy(run, p, out);
                if (p == end)
                    break;
                const std::string_view form = Escapes.forms[uchar(*p)];
                out = std::copy(form.begin(), form.end(), out);
                run = p + 1;
            }
            break;
        }
        case ProductField::Preco:
            out = FormatFloatTo(out, record.preco);
            break;
        case ProductField::Contador:
            out = std::to_chars(out, out + 16, record.contador).ptr;
            break;
        }
        *out++ = '"';
    }
    return std::copy_n("/>", 2, out);
}

} // namespace

const QByteArray& TProductPacketWriter::Head()
{
    static const QByteArray head = BuildHead();
    return head;
}

QByteArray TProductPacketWriter::FormatFloat(double value)
{
    char buffer[40];
    return QByteArray(buffer, FormatFloatTo(buffer, value) - buffer);
}

void TProductPacketWriter::AppendEscaped(QByteArray& out, const QByteArray& bytes)
{
    AppendEscapedTo(out, bytes);
}

QByteArray TProductPacketWriter::Write(const QVector<TProductRecord>& records)
{
    QByteArray out;
    WriteTo(records, [&out](const char* data, qsizetype size) {
        out.append(data, size);
        return true;
    });
    return out;
}

void TProductPacketWriter::WriteTo(const QVector<TProductRecord>& records, const Sink& sink)
{
    const auto& prefixes = Prefixes();
    const QByteArray& head = Head();
    if (!sink(head.constData(), head.size()))
        return;
    // Rows are put together in a buffer small enough to stay in the cache, and handed on a
    // batch at a time.
    constexpr qsizetype Batch = 64 * 1024;
    std::string buffer(size_t(Batch + RowBound({})), '\0');
    char* begin = buffer.data();
    char* out = begin;
    for (const TProductRecord& record : records) {
        const qsizetype bound = RowBound(record);
        if (out - begin + bound > qsizetype(buffer.size())) {
            if (out != begin && !sink(begin, out - begin))
                return;
            if (bound > qsizetype(buffer.size()))
                buffer.resize(size_t(bound));
            begin = out = buffer.data();
        }
        out = WriteRow(out, record, prefixes);
        if (out - begin >= Batch) {
            if (!sink(begin, out - begin))
                return;
            out = begin;
        }
    }
    out = std::copy(Tail.begin(), Tail.end(), out);
    sink(begin, out - begin);
}
