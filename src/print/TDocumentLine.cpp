#include "print/TDocumentLine.h"

#include "common/TextUtils.h"

#include <limits>

namespace {

constexpr QStringView kCutCommand = u"CORTARPAPEL";
constexpr QStringView kSkipCommand = u"PULARLINHAS";
constexpr QStringView kFontCommand = u"TAMANHOFONTE";
constexpr QStringView kBarcodeCommand = u"CODIGODEBARRAS";

// The digits of a line that is the barcode keyword and an even count of digits, else empty.
QString BarcodeDigits(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(kBarcodeCommand))
        return QString();
    const QStringView digits = trimmed.sliced(kBarcodeCommand.size());
    // At most 64 digits count as a barcode; a longer run makes the result empty, and
    // FromKeywordText then keeps the line as plain text.
    if (digits.isEmpty() || digits.size() % 2 != 0 || digits.size() > 64)
        return QString();
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return QString();
    return digits.toString();
}

// Digits are gathered across the whole line, with other characters skipped: 2 PULARLINHAS 3 gives
// 23.
int CommandNumber(QStringView line)
{
    qint64 number = 0;
    bool any = false;
    for (QChar c : line) {
        if (c < u'0' || c > u'9')
            continue;
        any = true;
        number = number * 10 + (c.unicode() - u'0');
        // Checked after each digit, so number is at most an int before the next multiplication and
        // the qint64 cannot overflow.
        if (number > std::numeric_limits<int>::max())
            return 0;
    }
    return any ? int(number) : 0;
}

// Every line read as text is searched for three keywords, so this stays a plain scan.
bool Holds(QStringView line, QStringView keyword)
{
    const QChar first = keyword.front();
    // A line shorter than the keyword makes last negative, so the loop never runs.
    for (qsizetype i = 0, last = line.size() - keyword.size(); i <= last; ++i)
        if (line[i] == first && line.sliced(i, keyword.size()) == keyword)
            return true;
    return false;
}

} // namespace

QString TDocumentLine::KeywordText() const
{
    switch (kind) {
    case Kind::Text:
        return text;
    case Kind::Skip:
        return kSkipCommand.toString() + QString::number(number);
    case Kind::Cut:
        return kCutCommand.toString() + QString::number(number);
    case Kind::Font:
        return kFontCommand.toString() + StrZero(number, 2);
    case Kind::Barcode:
        return kBarcodeCommand.toString() + text;
    case Kind::Drawer:
        return QStringLiteral("[GAVETA]");
    }
    return text;
}

TDocumentLine TDocumentLine::FromKeywordText(const QString& line)
{
    if (Holds(line, kCutCommand))
        return CutPaper(CommandNumber(line));
    if (Holds(line, kSkipCommand))
        return BlankLines(CommandNumber(line));
    if (Holds(line, kFontCommand))
        return FontSize(CommandNumber(line));
    if (const QString digits = BarcodeDigits(line); !digits.isEmpty())
        return Bars(digits);
    return Plain(line);
}
