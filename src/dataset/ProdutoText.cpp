/*
 * Turns description text into Windows-1252 bytes and back. Encoding looks up each UTF-16 unit in a
 * table built once, on first use, by decoding the 256 bytes and inverting the result, so both
 * directions rest on CodePageToWide. StoreProduto adds the field's width and trailing-space rules
 * on top of EncodeProduto.
 */
#include "dataset/ProdutoText.h"

#include "common/CodePage.h"
#include "dataset/TProductRecord.h"

#include <array>

namespace {

// The highest character of Windows-1252 is U+2122, so a flat table covers every lookup.
constexpr char16_t TableEnd = 0x2200;

struct EncodeTable
{
    std::array<char, TableEnd> bytes{};

    EncodeTable()
    {
        QByteArray all(256, Qt::Uninitialized);
        for (int byte = 0; byte < 256; ++byte)
            all[byte] = char(byte);
        const QString wide = CodePageToWide(all, CP_WINDOWS1252);
        bytes.fill('?');
        // Runs downwards so that if two bytes decode to the same character, the lower byte,
        // written last, wins.
        for (int byte = 255; byte >= 0; --byte) {
            const char16_t c = wide.at(byte).unicode();
            if (c < TableEnd)
                bytes[c] = char(byte);
        }
        for (char16_t c = 0x80; c < 0xA0; ++c)
            bytes[c] = char(c);
        for (char16_t c = 0; c < 0x20; ++c) {
            if (c != '\t' && c != '\n' && c != '\r')
                bytes[c] = '?';
        }
    }
};

const EncodeTable& Table()
{
    static const EncodeTable table;
    return table;
}

} // namespace

QByteArray EncodeProduto(QStringView text)
{
    const EncodeTable& table = Table();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < TableEnd) {
            bytes.append(table.bytes[c]);
            continue;
        }
        bytes.append('?');
        // A character outside the basic plane is one character, so one "?".
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return bytes;
}

QByteArray StoreProduto(QStringView text)
{
    // A surrogate pair is two units but one byte, so twice the width is enough to fill the field:
    // 50 pairs, 100 units, give 50 bytes.
    QByteArray bytes = EncodeProduto(text.left(TProductRecord::ProdutoWidth * 2));
    bytes.truncate(TProductRecord::ProdutoWidth);
    // Stripping follows the cut, because the cut itself can leave a space at the end.
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == ' ')
        --end;
    bytes.truncate(end);
    return bytes;
}

QString ProdutoToText(const QByteArray& bytes)
{
    return CodePageToWide(bytes, CP_WINDOWS1252);
}
