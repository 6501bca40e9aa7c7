#include "PaintQuitter.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>

// The bare window with one line of text in the program's font: what any window that shows
// text pays at least, the font configuration, its database, a face and its glyphs.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(587, 366);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    window.setFont(font);
    auto* label = new QLabel(QStringLiteral("Descrição do Produto"), &window);
    label->move(16, 8);
    label->adjustSize();
    PaintQuitter quitter(&window);
    window.show();
    return app.exec();
}
