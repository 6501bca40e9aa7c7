#pragma once

#include <QByteArray>
#include <QString>

// Code pages are numbered as on the system the files come from; 0 is the ANSI code page,
// which is Windows-1252 here. Only single-byte code pages are supported (860 and 1252
// are the ones the program uses); another number raises an AppError.
constexpr int CP_ANSI = 0;
constexpr int CP_IBM860 = 860;
constexpr int CP_WINDOWS1252 = 1252;

// A character the code page lacks becomes "?".
QByteArray WideToCodePage(const QString& text, int codePage);
QString CodePageToWide(const QByteArray& bytes, int codePage);
QByteArray ConvertCodePage(const QByteArray& bytes, int targetCodePage, int sourceCodePage);
