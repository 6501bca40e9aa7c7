/*
 * Helpers for padding, filtering, splitting and changing the case of text; widths count UTF-16
 * units, not bytes.
 */
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

QString StrZero(qint64 value, int width);
QString StrZero(const QString& value, int width);
QString ReplicateStr(const QString& text, int count);
QString SpaceStr(int count);
QVariant IifVariant(bool condition, const QVariant& whenTrue, const QVariant& whenFalse);
QString BoolToSimNao(bool value);
// True for "sim" in any mix of case; other text, even with a space around it, is false.
bool SimNaoToBool(const QString& text);
QString OnlyDigits(const QString& text);
QString UpperCaseAccents(const QString& text);
QString PadRight(const QString& text, int width);
QString PadLeft(const QString& text, int width);
QString PadCenter(const QString& text, int width);
// A limit of zero or less means no limit; empty text gives one empty piece.
QStringList SplitByChar(const QString& text, QChar separator, int limit);

// ASCII-only case changes: every other character is left as it is.
QString AsciiUpper(const QString& text);
QString AsciiLower(const QString& text);
