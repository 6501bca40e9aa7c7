#include "settings/IniText.h"

namespace {

constexpr qsizetype MaxValueLength = 2047;

bool IsComment(const QString& trimmed)
{
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// The section name of a "[name]" line, or a null text for any other line.
QString SectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return QString();
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return QString();
    return trimmed.mid(1, close - 1).trimmed();
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniText::IniText(const QString& text)
{
    m_lineEnd = text.contains(QLatin1String("\r\n")) || text.isEmpty() ? QStringLiteral("\r\n")
                                                                        : QStringLiteral("\n");
    if (text.isEmpty())
        return;
    m_endsWithNewline = text.endsWith(u'\n');
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = normal.split(u'\n');
    if (m_endsWithNewline)
        m_lines.removeLast();
}

IniText::Found IniText::find(const QString& section, const QString& key) const
{
    Found found;
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines[i];
        const QString name = SectionName(line);
        if (!name.isNull()) {
            if (inSection)
                break; // only the first section of that name counts
            inSection = SameName(name, section);
            if (inSection) {
                found.sectionLine = i;
                found.endLine = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || IsComment(trimmed))
            continue;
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
    const QString& line = m_lines[found.keyLine];
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.left(MaxValueLength);
}

void IniText::setValue(const QString& section, const QString& key, const QString& value)
{
    const Found found = find(section, key);
    if (found.keyLine >= 0) {
        QString& line = m_lines[found.keyLine];
        line = line.left(line.indexOf(u'=')).trimmed() + u'=' + value;
    } else if (found.sectionLine >= 0) {
        m_lines.insert(found.endLine, key + u'=' + value);
    } else {
        m_lines.append(u'[' + section + u']');
        m_lines.append(key + u'=' + value);
    }
}

QString IniText::text() const
{
    QString text = m_lines.join(m_lineEnd);
    if (m_endsWithNewline && !m_lines.isEmpty())
        text += m_lineEnd;
    return text;
}
