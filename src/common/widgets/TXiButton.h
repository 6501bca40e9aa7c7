#pragma once

#include <QColor>
#include <QPushButton>

// A push button in a colour scheme; schemes other than csSky are a plain grey.
class TXiButton : public QPushButton
{
    Q_OBJECT
public:
    enum
    {
        csSky = 8
    };

    explicit TXiButton(QWidget* parent = nullptr);

    int ColorScheme() const { return FColorScheme; }
    void SetColorScheme(int scheme);
    QColor ColorDark() const; // text colour of the scheme

private:
    int FColorScheme = csSky;
};
