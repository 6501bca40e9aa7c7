#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class AppFixture;
class TFrmPrnDialogo;

// The printed lines of one voucher as an operator reads them on paper, written out here
// from the receipt layout (40 columns, no fixed header lines, the fixed test clock of
// 15/12/2026 10:20:30 and computer CAIXA01), independently of the builder.
QStringList ExpectedVoucherLines(const QString& company, const QString& numberText,
                                 const QString& productLine);
// The bytes a port receives for one voucher: each line in code page 860 (or 1252 for
// FILE.TXT) with CR LF, then seven blank lines and the partial cut ESC m.
QByteArray ExpectedVoucherBytes(const QStringList& lines, bool toFile);

// Selects row, presses Enter on the grid, types quantity in the quantity dialog and
// confirms it with Enter, Enter; the destination dialog is answered by destination
// (true confirms) or cancelled when it is empty.
void IssueThroughWindows(AppFixture& fixture, int row, const QString& quantity,
                         const std::function<bool(TFrmPrnDialogo&)>& destination);
// Chooses the serial port entry and port COM1 in the destination dialog and confirms.
bool ChooseCom1(TFrmPrnDialogo& dialog);
