/*
 * Colours a push button by writing its scheme's two colours into the palette; the scheme number is
 * kept, and ColorDark looks the text colour up from it.
 */
#include "common/widgets/TXiButton.h"

namespace {

struct TScheme
{
    QColor face;
    QColor dark;
};

TScheme Scheme(int scheme)
{
    if (scheme == TXiButton::csSky)
        return {QColor(0xC6, 0xE2, 0xFF), QColor(0x0B, 0x3D, 0x91)};
    return {QColor(0xE1, 0xE1, 0xE1), QColor(0x20, 0x20, 0x20)};
}

} // namespace

TXiButton::TXiButton(QWidget* parent) : QPushButton(parent)
{
    SetColorScheme(csSky);
}

void TXiButton::SetColorScheme(int scheme)
{
    FColorScheme = scheme;
    // Starting from the current palette keeps its other colours.
    QPalette colours = palette();
    colours.setColor(QPalette::Button, Scheme(scheme).face);
    colours.setColor(QPalette::ButtonText, Scheme(scheme).dark);
    setPalette(colours);
}

QColor TXiButton::ColorDark() const
{
    return Scheme(FColorScheme).dark;
}
