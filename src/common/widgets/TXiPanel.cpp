#include "common/widgets/TXiPanel.h"

TXiPanel::TXiPanel(QWidget* parent) : QFrame(parent) {}
void TXiPanel::SetColorScheme(int scheme)
{
    FColorScheme = scheme;
}
QColor TXiPanel::ColorDark() const
{
    return QColor(Qt::black);
}
