#pragma once

#include <QColor>
#include <QFrame>

// A panel filled in one of a few colour schemes.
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
