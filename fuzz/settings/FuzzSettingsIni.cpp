// Feeds arbitrary bytes to the settings file's reader and writer. The first byte picks the
// key and the value written; the rest is the file. A file read and written back unchanged
// comes back byte for byte; a write changes only the line of its key (or adds it, and the
// section when missing), every other line stays byte for byte, and every other key reads
// as before.
#include "common/CodePage.h"
#include "settings/IniText.h"
#include "settings/SettingsKeys.h"

#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString Section = QStringLiteral("Config");

struct Written
{
    QString value;
    QString readBack;
};

// The lines of a file, each with its "\n" when it has one.
QList<QByteArray> Pieces(const QByteArray& bytes)
{
    QList<QByteArray> pieces;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        const qsizetype end = newline < 0 ? bytes.size() : newline + 1;
        pieces.append(bytes.mid(start, end - start));
        start = end;
    }
    return pieces;
}

QByteArray LineEnd(const QByteArray& piece)
{
    return piece.endsWith("\r\n") ? "\r\n" : piece.endsWith('\n') ? "\n" : "";
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "settings round trip: %s\n", what);
    std::abort();
}

bool IsKeyLine(const QByteArray& piece, const QString& key)
{
    const QString line = CodePageToWide(piece, CP_ANSI);
    const qsizetype eq = line.indexOf(u'=');
    return eq >= 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QList<QString> keys = {SettingsKeys::Empresa, SettingsKeys::NumCol,
                                 SettingsKeys::PrnPorta, SettingsKeys::CorteParcial};
    const Written values[] = {
        {QStringLiteral("Nova"), QStringLiteral("Nova")},
        {QString(), QString()},
        {QStringLiteral("Padaria São João"), QStringLiteral("Padaria São João")},
        {QStringLiteral("  Consolas  "), QStringLiteral("Consolas")},
        {QStringLiteral("\"entre aspas\""), QStringLiteral("entre aspas")},
        {QStringLiteral("x\r\n[Outra]\nNumCol=1"), QStringLiteral("x  [Outra] NumCol=1")},
        {QString(3000, u'v'), QString(2047, u'v')},
    };
    const QString& key = keys[data[0] % keys.size()];
    const Written& written = values[data[0] / keys.size() % std::size(values)];
    const QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    IniText ini = IniText::fromBytes(file);
    if (ini.bytes() != file)
        Fail("a file read and written back changed");
    QList<std::optional<QString>> before;
    for (const QString& k : keys) {
        before.append(ini.value(Section, k));
        if (before.back() && before.back()->size() > 2047)
            Fail("a value longer than 2047 characters");
    }

    ini.setValue(Section, key, written.value);
    const QByteArray out = ini.bytes();

    const IniText reread = IniText::fromBytes(out);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const std::optional<QString> now = reread.value(Section, keys[i]);
        if (keys[i] == key ? now != written.readBack : now != before[i])
            Fail(keys[i] == key ? "the written value reads back differently"
                                : "another key reads differently");
    }

    // Lines alike at the start and at the end; what lies between is the write's change.
    const QList<QByteArray> in = Pieces(file);
    const QList<QByteArray> got = Pieces(out);
    qsizetype head = 0;
    while (head < in.size() && head < got.size() && in[head] == got[head])
        ++head;
    // A last line without a line end gains one when a line is added after it.
    if (head == in.size() - 1 && head < got.size() && LineEnd(in[head]).isEmpty() &&
        (got[head] == in[head] + "\r\n" || got[head] == in[head] + "\n"))
        ++head;
    qsizetype tail = 0;
    while (tail < in.size() - head && tail < got.size() - head &&
           in[in.size() - 1 - tail] == got[got.size() - 1 - tail])
        ++tail;
    const QList<QByteArray> removed = in.mid(head, in.size() - head - tail);
    const QList<QByteArray> added = got.mid(head, got.size() - head - tail);

    const QByteArray keyBytes = key.toLatin1();
    const bool addedAtEnd = tail == 0 && head + added.size() == got.size();
    if (removed.isEmpty() && added.isEmpty()) {
        // The key's line already held the value.
    } else if (removed.size() == 1 && added.size() == 1) {
        if (!IsKeyLine(removed[0], key) || !IsKeyLine(added[0], key))
            Fail("a line other than the key's changed");
        if (LineEnd(removed[0]) != LineEnd(added[0]))
            Fail("the key's line lost its line end");
    } else if (removed.isEmpty() && added.size() == 1) {
        if (!added[0].startsWith(keyBytes + '=') || (LineEnd(added[0]).isEmpty() && !addedAtEnd))
            Fail("the added line is not the key's");
    } else if (removed.isEmpty() && added.size() == 2 && addedAtEnd) {
        if (!added[0].startsWith("[Config]") || LineEnd(added[0]).isEmpty() ||
            !added[1].startsWith(keyBytes + '='))
            Fail("the added lines are not the section and the key");
    } else {
        Fail("more than the key's line changed");
    }
    return 0;
}
