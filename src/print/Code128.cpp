/*
 * Turns a voucher's digits into CODE128 bars in two separate ways. EscPos sends the digits to a
 * receipt printer, which makes the bars itself, while Draw paints the symbol that zint encodes.
 * Modules encodes with zint as well and counts the quiet zones as Draw does, so a caller can size
 * the area beforehand.
 */
#include "print/Code128.h"

#include "common/AppError.h"

#include <QPainter>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <zint.h>

namespace {

constexpr char GS = 0x1D;
constexpr char ESC = 0x1B;
constexpr int BarHeightDots = 64;
constexpr int ModuleDots = 2;

// Set C packs digits in pairs, so an odd count cannot be sent; an empty text is refused too.
bool EvenDigits(const QString& digits)
{
    if (digits.isEmpty() || digits.size() % 2 != 0 || digits.size() > 2 * 126)
        return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

struct SymbolDeleter
{
    // Runs on every way out, so the symbol is also freed when Encode throws.
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

Symbol Encode(const QString& digits)
{
    Symbol symbol(ZBarcode_Create());
    if (!symbol)
        throw AppError(QStringLiteral("Não foi possível gerar o código de barras: memória "
                                      "insuficiente."));
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    // Does not affect Draw, which gives each bar the height of its area.
    symbol->height = 50;
    const QByteArray data = digits.toLatin1();
    const int error = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()),
        0);
    // Codes below ZINT_ERROR are warnings, and the symbol is still usable. The text is copied from
    // the symbol before the throw frees it.
    if (error >= ZINT_ERROR)
        throw AppError(QStringLiteral("Não foi possível gerar o código de barras de %1: %2")
                           .arg(digits, QString::fromLatin1(symbol->errtxt)));
    return symbol;
}

} // namespace

namespace Code128 {

QByteArray EscPos(const QString& digits)
{
    if (!EvenDigits(digits))
        throw AppError(
            QStringLiteral("O código %1 não pode ser impresso em código de barras.").arg(digits));
    const auto command = [](std::initializer_list<char> bytes) {
        return QByteArray(bytes.begin(), qsizetype(bytes.size()));
    };
    QByteArray bytes;
    bytes += command({ESC, 'a', 1});                  // centre
    bytes += command({GS, 'h', char(BarHeightDots)}); // bar height
    bytes += command({GS, 'w', char(ModuleDots)});    // module width
    bytes += command({GS, 'H', 0});                   // no digits of the printer's own
    // The count covers the two set-selection bytes and one byte a pair: twenty digits give 2 + 10
    // = 12.
    bytes += command({GS, 'k', 73, char(2 + digits.size() / 2), '{', 'C'});
    // Each pair goes as its value, not as text: "42" is the single byte 42 and "00" a zero byte.
    // The count above tells the printer where the data ends.
    for (qsizetype i = 0; i < digits.size(); i += 2)
        bytes += char(digits.mid(i, 2).toInt());
    bytes += '\n';
    bytes += command({ESC, 'a', 0}); // left again
    return bytes;
}

int Modules(const QString& digits)
{
    // In set C twenty digits take 11 modules each for the start, ten pairs and the check, and 13
    // for the stop: 12 x 11 + 13 = 145, or 165 with the quiet zones.
    const Symbol symbol = Encode(digits);
    // Ten narrowest bars of quiet zone on either side, as the standard asks.
    return symbol->width + 20;
}

void Draw(QPainter& painter, const QRectF& area, const QString& digits)
{
    const Symbol symbol = Encode(digits);
    // With 165 modules an area 500 wide gives 3 units a module: the bars take 435 and the rest is
    // shared between both sides.
    const int modules = symbol->width + 20;
    // Whole device pixels a module, so that every bar keeps its width on a printer's raster.
    const qreal perModule = std::max<qreal>(1, std::floor(area.width() / modules));
    const qreal width = perModule * symbol->width;
    const qreal left = std::round(area.left() + (area.width() - width) / 2);
    painter.save();
    // Smoothing would blur the edges between bars and gaps.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The library's vector units are not modules: its width spans the symbol's modules.
    const qreal unit = symbol->vector->width / qreal(symbol->width);
    // Each position and width is rounded to whole modules before it is scaled, so rounding errors
    // do not add up along the symbol. With a unit of 2, a bar at 6 starts at module 3.
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        painter.drawRect(QRectF(left + std::round(r->x / unit) * perModule, area.top(),
                                std::round(r->width / unit) * perModule, area.height()));
    painter.restore();
}

} // namespace Code128
