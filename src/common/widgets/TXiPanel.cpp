/*
 * Colours a frame through its palette, with the face as background and the dark colour for text;
 * the scheme number is kept for ColorDark.
 */
#include "common/widgets/TXiPanel.h"

namespace {

struct TScheme
{
    QColor face;
    QColor dark;
};

TScheme Scheme(int scheme)
{
    if (scheme == TXiPanel::csSky)
        return {QColor(0xDD, 0xEE, 0xFF), QColor(0x0B, 0x3D, 0x91)};
    return {QColor(0xF0, 0xF0, 0xF0), QColor(0x20, 0x20, 0x20)};
}

} // namespace

TXiPanel::TXiPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    // Without this a child panel would not paint the Window colour that SetColorScheme puts in the
    // palette.
    setAutoFillBackground(true);
    SetColorScheme(csSky);
}

void TXiPanel::SetColorScheme(int scheme)
{
    FColorScheme = scheme;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Scheme(scheme).face);
    colours.setColor(QPalette::WindowText, Scheme(scheme).dark);
    setPalette(colours);
}

QColor TXiPanel::ColorDark() const
{
    return Scheme(FColorScheme).dark;
}
