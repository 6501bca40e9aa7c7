#include "common/CodePage.h"

#include "common/AppError.h"

#include <QHash>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The conversion tables are read from iconv once per code page; with them a whole
// catalogue converts without a library call per character.
struct CodePageTable
{
    std::array<char16_t, 256> toWide{};
    QHash<char16_t, char> fromWide;
};

QByteArray IconvName(int codePage)
{
    switch (codePage) {
    case CP_ANSI:
    case CP_WINDOWS1252:
        return "CP1252";
    case CP_IBM860:
        return "IBM860";
    default:
        return "CP" + QByteArray::number(codePage);
    }
}

std::unique_ptr<CodePageTable> BuildTable(int codePage)
{
    iconv_t cd = iconv_open("UTF-16LE", IconvName(codePage).constData());
    if (cd == iconv_t(-1))
        throw AppError(
            QStringLiteral("A página de código %1 não é aceita por este sistema.").arg(codePage));
    auto table = std::make_unique<CodePageTable>();
    for (int byte = 255; byte >= 0; --byte) {
        char in = char(byte);
        char out[8];
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        char16_t wide = char16_t(byte); // a byte the code page leaves undefined keeps its number
        if (rc != size_t(-1) && sizeof out - outLeft == 2)
            wide = char16_t(uchar(out[0]) | uchar(out[1]) << 8);
        else if (rc != size_t(-1) || errno != EILSEQ) {
            iconv_close(cd);
            throw AppError(QStringLiteral("A página de código %1 não é de um byte por caractere.")
                               .arg(codePage));
        }
        table->toWide[byte] = wide;
        // Descending order leaves the lowest byte for a character that two bytes share.
        table->fromWide.insert(wide, char(byte));
    }
    iconv_close(cd);
    return table;
}

const CodePageTable& TableFor(int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePageTable>> tables;
    // Held while a table is built, so two threads never build the same one. The reference returned
    // outlives the lock because a finished table is neither changed nor removed.
    std::lock_guard lock(mutex);
    // 0 and 1252 share one slot. If BuildTable throws, the slot stays null and the next call tries
    // again.
    auto& slot = tables[codePage == CP_ANSI ? CP_WINDOWS1252 : codePage];
    if (!slot)
        slot = BuildTable(codePage);
    return *slot;
}

} // namespace

QByteArray WideToCodePage(const QString& text, int codePage)
{
    const CodePageTable& table = TableFor(codePage);
    QByteArray bytes;
    bytes.reserve(text.size());
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        const char16_t c = *p;
        // Plain ASCII skips the hash lookup, but only where the code page gives that byte its
        // ASCII meaning.
        if (c < 0x80 && table.toWide[c] == c) {
            bytes.append(char(c));
            continue;
        }
        const auto it = table.fromWide.constFind(c);
        if (it != table.fromWide.constEnd()) {
            bytes.append(*it);
            continue;
        }
        bytes.append('?');
        // A character outside the basic plane is one character, so one "?".
        if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1]))
            ++p;
    }
    return bytes;
}

QString CodePageToWide(const QByteArray& bytes, int codePage)
{
    const CodePageTable& table = TableFor(codePage);
    // One byte gives exactly one UTF-16 unit, so the size is known beforehand and each position is
    // filled below.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (char b : bytes)
        *out++ = table.toWide[uchar(b)];
    return text;
}

QByteArray ConvertCodePage(const QByteArray& bytes, int targetCodePage, int sourceCodePage)
{
    return WideToCodePage(CodePageToWide(bytes, sourceCodePage), targetCodePage);
}
