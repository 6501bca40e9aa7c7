#pragma once

#include <QColor>
#include <QPushButton>

// A push button drawn in one of a few colour schemes.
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
