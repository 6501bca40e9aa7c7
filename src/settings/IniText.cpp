/*
 * Holds INI text as a list of lines, each with its own line end, so that lines nobody changes come
 * out exactly as they went in. Reading and writing both rely on find, which gives the line of the
 * key, the line of its section and the place for a new key. Names match without regard to case,
 * and the first match counts, for sections as for keys. fromBytes and bytes convert between this
 * text and the ANSI code page.
 */
#include "settings/IniText.h"

#include "common/CodePage.h"

namespace {

// Applied when a value is read; setValue writes longer values in full.
constexpr qsizetype MaxValueLength = 2047;

const QString& CrLf()
{
    static const QString end = QStringLiteral("\r\n");
    return end;
}

const QString& Lf()
{
    static const QString end = QStringLiteral("\n");
    return end;
}

// Lines are looked at through views: a read walks every line of the section, and copies
// of each would cost more than the walk.
bool IsComment(QStringView trimmed)
{
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<QStringView> SectionName(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    // "[ Portas ] x" gives "Portas": what follows the bracket is ignored, and so are spaces inside
    // it.
    return trimmed.mid(1, close - 1).trimmed();
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniText::IniText(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf(u'\n', start);
        if (newline < 0) {
            m_lines.append({text.mid(start), QString()});
            break;
        }
        // In "a=1\r\nb" the newline is at 4, so the first line is the 3 characters "a=1" with a
        // CRLF end, and "b" becomes a last line with an empty end. Testing newline > start keeps
        // an empty line from looking at the character before it.
        const bool crlf = newline > start && text[newline - 1] == u'\r';
        m_lines.append({text.mid(start, newline - start - (crlf ? 1 : 0)), crlf ? CrLf() : Lf()});
        start = newline + 1;
    }
    // Added lines take the end of the first line, or CRLF when the text is empty or its first line
    // has no end.
    m_lineEnd = m_lines.isEmpty() || m_lines.front().end.isEmpty() ? CrLf() : m_lines.front().end;
}

IniText IniText::fromBytes(const QByteArray& bytes)
{
    return IniText(CodePageToWide(bytes, CP_ANSI));
}

QByteArray IniText::bytes() const
{
    return WideToCodePage(text(), CP_ANSI);
}

IniText::Found IniText::find(const QString& section, const QString& key) const
{
    Found found;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QStringView line = m_lines[i].text;
        if (const std::optional<QStringView> name = SectionName(line)) {
            if (inSection)
                break; // only the first section of that name counts
            inSection = SameName(*name, section);
            if (inSection) {
                found.sectionLine = i;
                found.endLine = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || IsComment(trimmed))
            continue;
        // Blank lines and comments do not move this place, so a new key goes right after the last
        // entry. For "[A]", "x=1", "", "[B]" it is 2, ahead of the blank line that separates the
        // sections.
        found.endLine = i + 1;
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && found.keyLine < 0 && SameName(line.left(eq).trimmed(), key))
            found.keyLine = i;
    }
    return found;
}

std::optional<QString> IniText::value(const QString& section, const QString& key) const
{
    const Found found = find(section, key);
    if (found.keyLine < 0)
        return std::nullopt;
    const QStringView line = m_lines[found.keyLine].text;
    // Only the first equals sign separates, so "a=b=c" gives "b=c".
    QStringView value = line.mid(line.indexOf(u'=') + 1).trimmed();
    // One matching pair of quotes is removed. The length test keeps a value that is a single quote
    // character from being taken as a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.left(MaxValueLength).toString();
}

void IniText::setValue(const QString& section, const QString& key, const QString& value)
{
    QString oneLine = value;
    // A line break inside the value would start a new line in the file and could be read as
    // another key or section.
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    const Found found = find(section, key);
    if (found.keyLine >= 0) {
        QString& line = m_lines[found.keyLine].text;
        // The key keeps the spelling it has in the file, but spaces around it and around the
        // equals sign are dropped.
        line = line.left(line.indexOf(u'=')).trimmed() + u'=' + oneLine;
    } else if (found.sectionLine >= 0) {
        insertLine(found.endLine, key + u'=' + oneLine);
    } else {
        // A new section goes to the end of the text. The size is read again for the second insert,
        // which puts the key below its header.
        insertLine(m_lines.size(), u'[' + section + u']');
        insertLine(m_lines.size(), key + u'=' + oneLine);
    }
}

void IniText::insertLine(qsizetype at, const QString& text)
{
    // After a last line without a line end the new line takes that place: the file still
    // ends as it did.
    if (at == m_lines.size() && !m_lines.isEmpty() && m_lines.back().end.isEmpty()) {
        m_lines.back().end = m_lineEnd;
        m_lines.append({text, QString()});
        return;
    }
    m_lines.insert(at, {text, m_lineEnd});
}

QString IniText::text() const
{
    // The length is added up first so that the text can be built with a single allocation.
    qsizetype size = 0;
    for (const Line& line : m_lines)
        size += line.text.size() + line.end.size();
    QString text;
    text.reserve(size);
    for (const Line& line : m_lines) {
        text += line.text;
        text += line.end;
    }
    return text;
}
