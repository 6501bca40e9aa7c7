#include "PaintQuitter.h"

#include <QApplication>
#include <QMainWindow>

// The least a Qt program does to put a window on the screen.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(587, 366);
    PaintQuitter quitter(&window);
    window.show();
    return app.exec();
}
