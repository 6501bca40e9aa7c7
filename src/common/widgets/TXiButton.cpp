#include "common/widgets/TXiButton.h"

TXiButton::TXiButton(QWidget* parent) : QPushButton(parent) {}
void TXiButton::SetColorScheme(int scheme)
{
    FColorScheme = scheme;
}
QColor TXiButton::ColorDark() const
{
    return QColor(Qt::black);
}
