#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// An INI text as its lines, so that a write changes one line and leaves every other
// line, comments and unknown sections included, as it was.
class IniText
{
public:
    explicit IniText(const QString& text);

    // The value of key in section, trimmed and without a pair of enclosing quotes;
    // nothing when the section or the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    QString text() const;

private:
    struct Found
    {
        qsizetype sectionLine = -1; // the section's header line
        qsizetype endLine = -1;     // one past the section's last key line
        qsizetype keyLine = -1;
    };
    Found find(const QString& section, const QString& key) const;

    QStringList m_lines;
    QString m_lineEnd;
    bool m_endsWithNewline = true;
};
