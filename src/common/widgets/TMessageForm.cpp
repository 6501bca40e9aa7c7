/*
 * A stay-on-top dialog whose buttons end it with the number they were added with. The constructor
 * reads the font and the choice of a gradient once, while the gradient's colours are read at each
 * painting. Keys reach keyPressEvent when the focused widget leaves them unhandled, and answers
 * given there go through the button's click, so they return the same number as the mouse.
 * AnswerOnlyDeliberately has to come after the last AddButton, which would make its button
 * auto-default again.
 */
#include "common/widgets/TMessageForm.h"

#include "common/widgets/MessDlgs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace {

TMessageForm::THelpHandler& HelpHandler()
{
    // Made on first use and shared by all forms; it starts out empty.
    static TMessageForm::THelpHandler handler;
    return handler;
}

} // namespace

TMessageForm::TMessageForm(QWidget* owner) : QDialog(owner)
{
    setFont(QApplication::font("QMessageBox"));
    // A styled panel takes precedence over the gradient.
    FPaintGradient = MessDlgGradient && !MessDlgStyledPanel;
    if (MessDlgUseFont) {
        QFont font = MessDlgFont();
        // Marks each attribute as explicitly set; otherwise those the font leaves open would be
        // filled in from the inherited font. Only the copy is changed.
        font.setResolveMask(QFont::AllPropertiesResolved);
        setFont(font);
    }
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

TMessageForm::~TMessageForm() = default;

void TMessageForm::SetDefaultButton(QPushButton* button)
{
    if (FDefaultButton && FDefaultButton != button)
        FDefaultButton->setDefault(false);
    FDefaultButton = button;
    if (button)
        button->setDefault(true);
}

void TMessageForm::SetCancelButton(QPushButton* button)
{
    FCancelButton = button;
}

void TMessageForm::AddButton(QPushButton* button, int result)
{
    // Enter presses the focused button, also on a panel, where Qt would not.
    button->setAutoDefault(true);
    // The connection below holds its own copy of result, so changing the property later does not
    // change what the dialog returns.
    button->setProperty("ModalResult", result);
    if (result != mrNone)
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
}

void TMessageForm::AnswerOnlyDeliberately()
{
    SetDefaultButton(nullptr);
    FCancelButton = nullptr;
    FLetterAnswers = true;
    // A button left auto-default would become the default when the window shows.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The form takes the focus itself, so no button starts with it and typed letters come straight
    // to keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
}

void TMessageForm::HelpButtonPressed(QObject*)
{
    if (HelpHandler())
        HelpHandler()(FHelpContext);
}

void TMessageForm::SetHelpHandler(THelpHandler handler)
{
    HelpHandler() = std::move(handler);
}

void TMessageForm::PaintGradient(QObject*)
{
    QPainter painter(this);
    GradientFill(painter, rect(), false, {MessDlgGradientColor1, MessDlgGradientColor2});
}

void TMessageForm::paintEvent(QPaintEvent* event)
{
    if (FPaintGradient)
        PaintGradient(this);
    else
        QDialog::paintEvent(event);
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    // Escape presses the cancel button, and without one does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The dialog ends with the cancel button's own result. QDialog must not see the key, since
        // it would call reject().
        if (FCancelButton)
            FCancelButton->click();
        event->accept();
        return;
    }
    if (FLetterAnswers) {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const QString letter = event->text().toUpper();
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (!button->isEnabled())
                continue;
            // Plain "s" answers "Sim", Ctrl+S does not. Where captions share a first letter, the
            // first enabled button found is pressed.
            const bool named = modifiers == Qt::NoModifier && letter.size() == 1 &&
                               button->text().startsWith(letter, Qt::CaseInsensitive);
            // A focused button that is not auto-default leaves Enter to the form, so it is pressed
            // from here.
            if (named || (enter && button->hasFocus())) {
                button->click();
                event->accept();
                return;
            }
        }
        if (enter) {
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// QDialog's own version would end with 0, which is mrNone here.
void TMessageForm::reject()
{
    // The close box.
    done(mrCancel);
}
