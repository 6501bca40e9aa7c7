#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Conversions of descriptions between the program's text and the Windows-1252 bytes that
// the catalogue holds and its file carries.

// A character the code page lacks becomes "?", and so does a control character other than
// tab, line feed and carriage return, which the file could not carry. Characters from
// U+0080 to U+009F stand for the byte of the same number: a file can only produce them
// through references, which writers that think in bytes use for high bytes.
QByteArray EncodeProduto(QStringView text);
// How a description is stored: encoded, cut to its first 50 characters and stripped of
// trailing spaces.
QByteArray StoreProduto(QStringView text);
QString ProdutoToText(const QByteArray& bytes);
