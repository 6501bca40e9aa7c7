#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

class QPainter;

// A voucher's code as CODE128 bars. The codes are digits, which the printer and the drawing
// both put in code set C, two digits a bar pattern, so that twenty digits fit a 58 mm roll.
namespace Code128 {
// ESC/POS: centred, two-dot modules, the bars 64 dots high and no digits of the printer's own
// beneath them (the voucher prints the code as text, grouped for typing); then left again.
// The barcode itself is GS k 73 n {C d1..dk, each d a pair of digits as a value 0..99.
// Raises AppError unless digits is an even count of digits, 2 to 252 of them.
QByteArray EscPos(const QString& digits);
// The bars of digits drawn in black inside area, as wide as it allows at whole multiples of
// the narrowest bar that fit, centred. Raises AppError when the library cannot encode them.
void Draw(QPainter& painter, const QRectF& area, const QString& digits);
// The width in narrowest bars of digits' symbol, its quiet zones included.
int Modules(const QString& digits);
} // namespace Code128
