#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Manutenção de Fichas - Versão: 1.00"));
    window.show();
    return app.exec();
}
