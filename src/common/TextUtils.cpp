/*
 * Plain string helpers for fixed-width text, Portuguese yes/no words and letter case. The padding
 * functions build their fill with ReplicateStr, which turns a negative count into an empty string,
 * so callers can subtract lengths without checking. Nothing here keeps state between calls.
 */
#include "common/TextUtils.h"

namespace {

// Everything up to the space (0x20) counts, so tabs and line breaks go too; a no-break space
// (0xA0) stays.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

QString TrimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString StrZero(qint64 value, int width) { return StrZero(QString::number(value), width); }

QString StrZero(const QString& value, int width)
{
    const QString text = TrimControls(value);
    // "7" at width 3 gives "007"; text already wider than the width is returned whole, not cut.
    return ReplicateStr(QStringLiteral("0"), width - int(text.size())) + text;
}

QString ReplicateStr(const QString& text, int count)
{
    return count <= 0 ? QString() : text.repeated(count);
}

QString SpaceStr(int count) { return ReplicateStr(QStringLiteral(" "), count); }

QVariant IifVariant(bool condition, const QVariant& whenTrue, const QVariant& whenFalse)
{
    return condition ? whenTrue : whenFalse;
}

QString BoolToSimNao(bool value) { return value ? QStringLiteral("Sim") : QStringLiteral("Não"); }

bool SimNaoToBool(const QString& text) { return AsciiUpper(text) == QLatin1String("SIM"); }

QString OnlyDigits(const QString& text)
{
    QString digits;
    // A plain range test, because QChar::isDigit also accepts the digits of other scripts.
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

QString AsciiUpper(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 0x20);
    return result;
}

QString AsciiLower(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 0x20);
    return result;
}

QString UpperCaseAccents(const QString& text)
{
    static const QString lower = QStringLiteral("áâãàéêíóôõúüûçñ");
    static const QString upper = QStringLiteral("ÁÂÃÀÉÊÍÓÔÕÚÜÛÇÑ");
    QString result = AsciiUpper(text);
    for (QChar& c : result) {
        // The two strings pair up by position, so a letter added to one needs its capital at the
        // same index in the other.
        const qsizetype i = lower.indexOf(c);
        if (i >= 0)
            c = upper[i];
    }
    return result;
}

QString PadRight(const QString& text, int width)
{
    // Text that is too long loses its end. qMax is needed because left() with a negative length
    // returns the whole string.
    return (text + SpaceStr(width - int(text.size()))).left(qMax(width, 0));
}

QString PadLeft(const QString& text, int width)
{
    return (SpaceStr(width - int(text.size())) + text).left(qMax(width, 0));
}

QString PadCenter(const QString& text, int width)
{
    // "abc" at width 10: n = 5 - 1 = 4, and the 11 characters are cut to 10, leaving four spaces
    // before and three after.
    const int n = width / 2 - int(text.size()) / 2;
    return (SpaceStr(n) + text + SpaceStr(n)).left(qMax(width, 0));
}

QStringList SplitByChar(const QString& text, QChar separator, int limit)
{
    QStringList pieces{QString()};
    for (QChar c : text) {
        if (c != separator) {
            pieces.last() += c;
            continue;
        }
        // "a;b;c" with limit 2 gives "a" and "b": the second separator ends the loop and the rest
        // is dropped.
        if (limit > 0 && pieces.size() == limit)
            break;
        pieces.append(QString());
    }
    return pieces;
}
