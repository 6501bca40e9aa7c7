#include "app/WindowParts.h"

#include "app/VoucherIssue.h"
#include "common/AppError.h"
#include "common/widgets/TRealEdit.h"
#include "payment/PaymentMoney.h"

#include <QApplication>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <cmath>

QFont WindowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

QFrame* MakePanel(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(1);
    panel->setMidLineWidth(1);
    panel->setGeometry(geometry);
    return panel;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QPoint& at)
{
    auto* label = new QLabel(text, parent);
    label->move(at);
    // The size is taken from the text and font the label has now; a later change of either needs
    // another adjustSize.
    label->adjustSize();
    return label;
}

namespace {
// A style's icon is a few PNGs of different sizes, all decoded as it is made: each is made
// once however many buttons show it, and let go with the style.
QIcon StandardIcon(QStyle::StandardPixmap which)
{
    static QHash<int, QIcon> icons;
    static const QStyle* made = nullptr;
    QStyle* style = QApplication::style();
    if (style != made) {
        icons.clear();
        made = style;
        QObject::connect(style, &QObject::destroyed, [] {
            icons.clear();
            made = nullptr;
        });
    }
    auto found = icons.constFind(which);
    if (found == icons.constEnd())
        found = icons.insert(which, style->standardIcon(which));
    return *found;
}
} // namespace

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text,
                        const QRect& geometry, QStyle::StandardPixmap icon)
{
    auto* button = new QPushButton(StandardIcon(icon), text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

TRealEdit* MakeRealEdit(QWidget* parent, const QString& name, const QRect& geometry,
                        const QString& formatSize)
{
    auto* edit = new TRealEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->SetFormatReal(fNumber);
    edit->SetFormatSize(formatSize);
    return edit;
}

bool PressFocusedButton(QWidget* window, QKeyEvent* event)
{
    // The keypad's Enter carries KeypadModifier, so that one is masked out; Ctrl+Enter or
    // Shift+Enter still gives false.
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // With no focus, or focus on another kind of control, the cast gives null.
    auto* button = qobject_cast<QPushButton*>(window->focusWidget());
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    // animateClick returns at once and the click follows from a timer, so the button's handler has
    // not run yet when this returns true.
    button->animateClick();
    return true;
}

std::optional<qint64> TypedMoney(const TRealEdit& edit, QString& why)
{
    why.clear();
    if (edit.text().trimmed().isEmpty()) {
        why = QStringLiteral("Digite o valor.");
        return std::nullopt;
    }
    double reais = 0;
    try {
        reais = edit.Value();
    } catch (const AppError& error) {
        why = error.message();
        return std::nullopt;
    }
    constexpr double Most = double(PaymentMoney::Largest / PaymentMoney::PerReal);
    if (!(reais >= 0) || reais > Most) {
        why =
            QStringLiteral("Digite um valor de 0,00 a %1.").arg(FormatMoney(PaymentMoney::Largest));
        return std::nullopt;
    }
    return PaymentMoney::RoundToCent(std::llround(reais * double(PaymentMoney::PerReal)));
}
