#pragma once

#include <QString>
#include <QStringList>

// A document's lines with what its viewer shows around them (caption, status text, file
// name). It works without a window; the viewer displays and edits it.
class TMemoModel
{
public:
    // How the document file was encoded when it was last loaded; saving uses the same.
    enum class Encoding
    {
        Ansi,
        Utf8,
        Utf16LE,
        Utf16BE
    };

    const QStringList& Lines() const { return FLines; }
    int Count() const { return int(FLines.size()); }
    // A TAB becomes two spaces, the distance to the viewer's first tab stop.
    void Add(const QString& line);
    void Clear() { FLines.clear(); }
    // The lines exactly as the viewer's editor holds them, tabs and all.
    void SetLinesFromEditor(const QStringList& lines) { FLines = lines; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value) { FCaption = value; }
    QString StatusText() const { return FStatusText; }
    void SetStatusText(const QString& value) { FStatusText = value; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& value) { FFileName = value; }
    Encoding FileEncoding() const { return FEncoding; }

    // Replaces the lines by those of the file named FileName; false when it doesn't exist.
    // Raises AppError when it exists but cannot be read.
    bool LoadFromFile();
    // Writes every line followed by CR LF, atomically; raises AppError on failure.
    void SaveToFile() const;

    static QStringList DecodeLines(const QByteArray& bytes, Encoding* encoding);
    static QByteArray EncodeLines(const QStringList& lines, Encoding encoding);

private:
    QStringList FLines;
    QString FCaption;
    QString FStatusText;
    QString FFileName;
    Encoding FEncoding = Encoding::Ansi;
};
