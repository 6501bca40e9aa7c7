#include "common/widgets/TMessageForm.h"

#include <QPushButton>

TMessageForm::TMessageForm(QWidget* owner) : QDialog(owner) {}
TMessageForm::~TMessageForm() = default;
void TMessageForm::SetDefaultButton(QPushButton* button)
{
    FDefaultButton = button;
}
void TMessageForm::SetCancelButton(QPushButton* button)
{
    FCancelButton = button;
}
void TMessageForm::AddButton(QPushButton*, int) {}
void TMessageForm::HelpButtonPressed(QObject*) {}
void TMessageForm::SetHelpHandler(THelpHandler) {}
void TMessageForm::PaintGradient(QObject*) {}
void TMessageForm::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
}
void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    QDialog::keyPressEvent(event);
}
void TMessageForm::reject()
{
    done(2);
}
