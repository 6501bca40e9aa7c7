#pragma once

#include "common/widgets/RealText.h"

#include <QLineEdit>
#include <QString>
#include <functional>

// A one-line field for a decimal number in the locale's notation, used for prices and
// quantities. Only the characters of a number can be typed; the text is rewritten in its
// display format whenever the field loses the focus.
class TRealEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TRealEdit(QWidget* parent = nullptr);

    TRealFormat FormatReal() const { return ftipo; }
    void SetFormatReal(TRealFormat kind);
    QString FormatSize() const { return Fsize; }
    void SetFormatSize(const QString& size);

    double Value() const; // raises AppError when the text is no number
    void SetValue(double value);

    // Shows the error of a text that does not parse when the field loses the focus.
    // The default is a critical message box; the main window routes it to its own
    // error box, tests capture it. An empty handler restores the default.
    using TErrorHandler = std::function<void(QWidget* field, const QString& message)>;
    static void SetErrorHandler(TErrorHandler handler);

signals:
    void Entered(); // after the text was selected on gaining the focus
    void Exited();  // after the text was reformatted on losing the focus; not on an error

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TRealFormat ftipo = fNumber;
    QString Fsize;
    bool FEntered = false; // the focus came in and has not really left since
};
