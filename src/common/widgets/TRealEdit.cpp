#include "common/widgets/TRealEdit.h"

TRealEdit::TRealEdit(QWidget* parent) : QLineEdit(parent)
{
    resize(121, 21);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetValue(0);
    Fsize = QStringLiteral("10.2");
}

void TRealEdit::SetFormatReal(TRealFormat kind)
{
    ftipo = kind;
}
void TRealEdit::SetFormatSize(const QString& size)
{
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
void TRealEdit::SetErrorHandler(TErrorHandler) {}
void TRealEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
}
void TRealEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
}
void TRealEdit::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
}
