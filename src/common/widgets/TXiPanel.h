#pragma once

#include <QColor>
#include <QFrame>

// A panel filled in a colour scheme; schemes other than csSky are a plain grey.
class TXiPanel : public QFrame
{
    Q_OBJECT
public:
    enum
    {
        csSky = 4
    };

    explicit TXiPanel(QWidget* parent = nullptr);

    int ColorScheme() const { return FColorScheme; }
    void SetColorScheme(int scheme);
    QColor ColorDark() const; // text colour of the scheme

private:
    int FColorScheme = csSky;
};
