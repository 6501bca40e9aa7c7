#include "print/TMemoModel.h"

#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "common/CodePage.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QString TwoSpaces = QStringLiteral("  ");

QString ExpandTabs(QString line)
{
    return line.replace(u'\t', TwoSpaces);
}

QString Decode(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // The whole input comes in one call, so no state carries over to a next one.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

void TMemoModel::Add(const QString& line)
{
    FLines.append(ExpandTabs(line));
    // Takes the text from FLines so that both lists hold the same expanded tabs.
    FDocument.append(TDocumentLine::Plain(FLines.back()));
}

void TMemoModel::AddEndingWhole(const QString& text, const QString& end)
{
    FDocument.append(TDocumentLine::EndingWhole(ExpandTabs(text), ExpandTabs(end)));
    FLines.append(FDocument.back().text);
}

void TMemoModel::AddCommand(const TDocumentLine& command)
{
    FLines.append(command.KeywordText());
    FDocument.append(command);
}

void TMemoModel::SetLinesFromEditor(const QStringList& lines)
{
    // The lines before and after the operator's edit keep their kind: a product's name that
    // reads like a keyword stays text.
    qsizetype head = 0;
    while (head < lines.size() && head < FLines.size() && lines[head] == FLines[head])
        ++head;
    qsizetype tail = 0;
    // The bounds leave out the head, so no line is counted twice. With A, B, C edited to A, X, C,
    // head is 1 and tail is 1, and only X is read for keywords.
    while (tail < lines.size() - head && tail < FLines.size() - head &&
           lines[lines.size() - 1 - tail] == FLines[FLines.size() - 1 - tail])
        ++tail;
    QList<TDocumentLine> document = FDocument.mid(0, head);
    for (qsizetype i = head; i < lines.size() - tail; ++i)
        document.append(TDocumentLine::FromKeywordText(lines[i]));
    document.append(FDocument.mid(FDocument.size() - tail));
    // Replaced only now, since the comparisons above need the old lines.
    FLines = lines;
    FDocument = std::move(document);
}

void TMemoModel::SetLinesFromText(const QStringList& lines)
{
    FLines = lines;
    FDocument.clear();
    FDocument.reserve(lines.size());
    for (const QString& line : lines)
        FDocument.append(TDocumentLine::FromKeywordText(line));
}

bool TMemoModel::LoadFromFile()
{
    QFile file(FFileName);
    if (FFileName.isEmpty() || !file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                           .arg(FFileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll gives back what it got even on a failure, so the error is checked before the lines
    // and the encoding are replaced.
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                           .arg(FFileName, file.errorString()));
    SetLinesFromText(DecodeLines(bytes, &FEncoding));
    return true;
}

void TMemoModel::SaveToFile() const
{
    if (FFileName.isEmpty())
        throw AppError(QStringLiteral("Não foi possível criar o arquivo: nenhum nome foi dado"));
    try {
        WriteFileAtomically(FFileName, EncodeLines(FLines, FEncoding));
    } catch (const AppError& error) {
        throw AppError(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                           .arg(FFileName, error.message()));
    }
}

QStringList TMemoModel::DecodeLines(const QByteArray& bytes, Encoding* encoding)
{
    QString text;
    // A byte order mark picks the encoding and is cut off before decoding; bytes without one are
    // taken as CP_ANSI.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *encoding = Encoding::Utf8;
        text = Decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        *encoding = Encoding::Utf16LE;
        text = Decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        *encoding = Encoding::Utf16BE;
        text = Decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    } else {
        *encoding = Encoding::Ansi;
        text = CodePageToWide(bytes, CP_ANSI);
    }

    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(ExpandTabs(text.mid(start, i - start)));
        // CR LF ends one line, not two.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A break at the very end adds no empty line: a, CR LF, b, CR LF gives two lines, the same as
    // without the last break.
    if (start < text.size())
        lines.append(ExpandTabs(text.mid(start)));
    return lines;
}

QByteArray TMemoModel::EncodeLines(const QStringList& lines, Encoding encoding)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    switch (encoding) {
    case Encoding::Utf8:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Utf16LE:
        // The encoder writes no mark by default, so it is put in front by hand for DecodeLines to
        // find.
        return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(text);
    case Encoding::Utf16BE:
        return QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE).encode(text);
    case Encoding::Ansi:
        break;
    }
    return WideToCodePage(text, CP_ANSI);
}
