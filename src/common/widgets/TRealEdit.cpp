#include "common/widgets/TRealEdit.h"

#include "common/AppError.h"
#include "common/Seams.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

TRealEdit::TErrorHandler& ErrorHandler()
{
    static TRealEdit::TErrorHandler handler;
    return handler;
}

const bool g_seam = RegisterSeam([] { ErrorHandler() = nullptr; });

void ShowError(QWidget* field, const QString& message)
{
    if (ErrorHandler()) {
        ErrorHandler()(field, message);
        return;
    }
    QMessageBox::critical(field->window(), QGuiApplication::applicationDisplayName(), message);
}

} // namespace

TRealEdit::TRealEdit(QWidget* parent) : QLineEdit(parent)
{
    resize(121, 21);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Composed input would bypass the character filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    SetValue(0);
    Fsize = QStringLiteral("10.2");
}

void TRealEdit::SetFormatReal(TRealFormat kind)
{
    if (kind == ftipo)
        return;
    ftipo = kind;
    update();
}

void TRealEdit::SetFormatSize(const QString& size)
{
    if (size != Fsize)
        Fsize = size;
}

double TRealEdit::Value() const
{
    return ParseRealText(text());
}

void TRealEdit::SetValue(double value)
{
    setText(FormatRealText(value, ftipo, Fsize));
}

void TRealEdit::SetErrorHandler(TErrorHandler handler)
{
    ErrorHandler() = std::move(handler);
}

void TRealEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from another window or a context menu is no new entry into the field;
    // a window shown with the field focused is.
    if (FEntered)
        return;
    FEntered = true;
    selectAll();
    emit Entered();
}

void TRealEdit::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    QLineEdit::focusOutEvent(event);
    // Another window or a context menu taking the focus is no exit from the field.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    FEntered = false;
    try {
        SetValue(Value());
    } catch (const AppError& error) {
        // Shown once the focus change is over, so that the click or key that moved the
        // focus is not cut in half by a modal box.
        QTimer::singleShot(0, this, [field = QPointer<TRealEdit>(this), message = error.message()] {
            if (field)
                ShowError(field, message);
        });
        return;
    }
    emit Exited();
}

void TRealEdit::hideEvent(QHideEvent* event)
{
    // A window shown again, like a dialog that is reused, is a new entry.
    FEntered = false;
    QLineEdit::hideEvent(event);
}

void TRealEdit::keyPressEvent(QKeyEvent* event)
{
    // Selecting everything to type over it works as in every other field; its control
    // character would be dropped below.
    if (event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    // Keys that type no character (arrows, Delete, Insert, ...) edit as usual; Enter is
    // never inserted into a line edit and goes on to the window.
    if (typed.isEmpty() || event->key() == Qt::Key_Delete || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    const QString thousands = locale.groupSeparator();
    bool accepted = false;
    for (QChar c : typed) {
        QString ch(c);
        if (ch == thousands)
            ch = decimal;
        bool passes = c == QChar(8) || ch == u"-" || (c >= u'0' && c <= u'9') || ch == decimal;
        if (passes && ch == decimal && text().contains(decimal))
            passes = false;
        if (passes && ch == u"-" && !text().isEmpty() && selectedText().size() != text().size())
            passes = false;
        if (!passes)
            continue;
        QKeyEvent one(event->type(), event->key(), event->modifiers(), ch, event->isAutoRepeat());
        QLineEdit::keyPressEvent(&one);
        accepted = true;
    }
    // A discarded character goes on to the window as an unhandled key.
    event->setAccepted(accepted);
}
