#include "dataset/TProductPacketWriter.h"

#include <charconv>
#include <cmath>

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
void Decompose(double value, int precision, QByteArray& digits, int& exponent)
{
    char buffer[64];
    const auto result = precision < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                                      std::chars_format::scientific)
                                      : std::to_chars(buffer, buffer + sizeof buffer, value,
                                                      std::chars_format::scientific, precision);
    digits.clear();
    const char* p = buffer;
    if (*p == '-')
        ++p;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits.append(*p);
    }
    std::from_chars(p + 1 + (p[1] == '+'), result.ptr, exponent);
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
}

void AppendInt(QByteArray& out, qint32 value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

} // namespace

QByteArray TProductPacketWriter::FormatFloat(double value)
{
    QByteArray digits;
    int exponent = 0;
    Decompose(value, -1, digits, exponent);
    if (digits.size() > MaxDigits)
        Decompose(value, MaxDigits - 1, digits, exponent);
    // Near the largest double the 16-digit rounding lies beyond it and would read back as
    // an overflow; the truncation still reads back as a number.
    if (exponent == 308 && digits > "1797693134862315" && digits.size() == MaxDigits)
        digits = "1797693134862315";

    QByteArray out;
    if (std::signbit(value))
        out.append('-');
    if (digits == "0") {
        out.append('0');
        return out;
    }
    if (exponent >= MaxDigits || exponent < -5) {
        out.append(digits[0]);
        if (digits.size() > 1)
            out.append('.').append(digits.constData() + 1, digits.size() - 1);
        out.append('E').append(QByteArray::number(exponent));
        return out;
    }
    if (exponent < 0) {
        out.append("0.").append(QByteArray(-exponent - 1, '0')).append(digits);
        return out;
    }
    const qsizetype integerDigits = exponent + 1;
    if (digits.size() <= integerDigits) {
        out.append(digits).append(QByteArray(integerDigits - digits.size(), '0'));
        return out;
    }
    out.append(digits.constData(), integerDigits)
        .append('.')
        .append(digits.constData() + integerDigits, digits.size() - integerDigits);
    return out;
}

void TProductPacketWriter::AppendEscaped(QByteArray& out, const QByteArray& bytes)
{
    for (const char c : bytes) {
        switch (c) {
        case '\t':
            out.append("&#009;");
            break;
        case '\n':
            out.append("&#010;");
            break;
        case '\r':
            out.append("&#013;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '&':
            out.append("&amp;");
            break;
        case '\'':
            out.append("&apos;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '\\':
            out.append("&#092;");
            break;
        default:
            // Other control characters cannot stand in an XML file at all; the data set
            // never stores them, and a file that could not be read back is worse than "?".
            out.append(uchar(c) < 0x20 ? '?' : c);
        }
    }
}

QByteArray TProductPacketWriter::Write(const QVector<TProductRecord>& records)
{
    QByteArray out;
    out.reserve(sizeof Header + sizeof Footer + records.size() * 100);
    out.append(Header);
    for (const TProductRecord& record : records) {
        out.append("<ROW");
        if (!record.isNull(ProductField::Id)) {
            out.append(R"( Id=")");
            AppendInt(out, record.id);
            out.append('"');
        }
        if (!record.isNull(ProductField::Produto)) {
            out.append(R"( Produto=")");
            AppendEscaped(out, record.produto);
            out.append('"');
        }
        if (!record.isNull(ProductField::Preco)) {
            out.append(R"( Preco=")").append(FormatFloat(record.preco)).append('"');
        }
        if (!record.isNull(ProductField::Contador)) {
            out.append(R"( Contador=")");
            AppendInt(out, record.contador);
            out.append('"');
        }
        out.append("/>");
    }
    out.append(Footer);
    return out;
}
