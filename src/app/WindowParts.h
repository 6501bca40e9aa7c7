#pragma once

#include <QFont>
#include <QRect>
#include <QStyle>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class TRealEdit;

// Small builders for the controls the windows share, at their fixed 96-dpi places.
QFont WindowFont();
QFrame* MakePanel(QWidget* parent, const QString& name, const QRect& geometry);
QLabel* MakeLabel(QWidget* parent, const QString& text, const QPoint& at);
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text,
                        const QRect& geometry, QStyle::StandardPixmap icon);
TRealEdit* MakeRealEdit(QWidget* parent, const QString& name, const QRect& geometry,
                        const QString& formatSize);
