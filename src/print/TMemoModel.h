#pragma once

#include "print/TDocumentLine.h"

#include <QList>
#include <QString>
#include <QStringList>

// A document's lines with what its viewer shows around them (caption, status text, file
// name). It works without a window; the viewer displays and edits it. Each line is kept
// typed, for printing, and as the text the viewer and the file show.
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
    const QList<TDocumentLine>& Document() const { return FDocument; }
    int Count() const { return int(FLines.size()); }
    // A line of text, printed as it stands. A TAB becomes two spaces, the distance to the
    // viewer's first tab stop.
    void Add(const QString& line);
    // text directly followed by end, which prints whole on one line (TDocumentLine::EndingWhole).
    void AddEndingWhole(const QString& text, const QString& end);
    // One of the builder's commands, shown in its keyword form.
    void AddCommand(const TDocumentLine& command);
    void Clear()
    {
        FLines.clear();
        FDocument.clear();
    }
    // The lines exactly as the viewer's editor holds them, tabs and all. Lines that the
    // operator changed are text again, their keywords acted on.
    void SetLinesFromEditor(const QStringList& lines);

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
    void SetLinesFromText(const QStringList& lines);

    QStringList FLines;
    // In step with FLines.
    QList<TDocumentLine> FDocument;
    QString FCaption;
    QString FStatusText;
    QString FFileName;
    Encoding FEncoding = Encoding::Ansi;
};
