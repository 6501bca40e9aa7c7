#pragma once

#include <QLocale>
#include <QString>

// How a numeric field shows its number; the stored number is the position.
enum TRealFormat : quint8
{
    fNumber = 0,
    fMoney = 1,
    fFixed = 2
};

// The field's text for a value: "%<size><n|m|f>" with the locale's separators, halves
// rounded away from zero, padded to the width. Raises AppError when size is no
// "[-][width][.precision]".
QString FormatRealText(double value, TRealFormat kind, const QString& size,
                       const QLocale& locale = QLocale());

// The number a field's text stands for; empty and "-" are 0. Raises AppError
// "'%s' não é um número válido".
double ParseRealText(const QString& text, const QLocale& locale = QLocale());
