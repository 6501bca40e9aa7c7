#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// An INI text as its lines, each with its own line end, so that a write changes one line
// and leaves every other line, comments and unknown sections included, byte for byte.
class IniText
{
public:
    explicit IniText(const QString& text);
    // The file's bytes, which are in the ANSI code page, and back.
    static IniText fromBytes(const QByteArray& bytes);
    QByteArray bytes() const;

    // The value of key in section, trimmed and without a pair of enclosing quotes;
    // nothing when the section or the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // A line break in value is written as a blank: a value is one line and can never
    // start a key or a section of its own.
    void setValue(const QString& section, const QString& key, const QString& value);
    QString text() const;

private:
    struct Line
    {
        QString text;
        QString end; // "\r\n", "\n", or empty for a last line without one
    };
    struct Found
    {
        qsizetype sectionLine = -1; // the section's header line
        qsizetype endLine = -1;     // one past the section's last key line
        qsizetype keyLine = -1;
    };
    Found find(const QString& section, const QString& key) const;
    void insertLine(qsizetype at, const QString& text);

    QList<Line> m_lines;
    QString m_lineEnd; // for added lines: the file's first line end
};
