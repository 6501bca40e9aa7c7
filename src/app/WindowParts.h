#pragma once

#include <QFont>
#include <QRect>
#include <QStyle>
#include <optional>

class QFrame;
class QKeyEvent;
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
// Enter or Return on a focused push button presses it, as the dialogs' buttons are pressed;
// a window that is no dialog calls this from its keyPressEvent. True when it pressed one.
bool PressFocusedButton(QWidget* window, QKeyEvent* event);
// The money typed in a field, in ten-thousandths rounded to a whole cent; nothing, with why,
// for an empty field, a text that is no number, or an amount below zero or past any the
// cashier handles.
std::optional<qint64> TypedMoney(const TRealEdit& edit, QString& why);
