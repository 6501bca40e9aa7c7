#include "PaintQuitter.h"
#include "app/Startup.h"
#include "app/TFrmInicial.h"

#include <QApplication>
#include <memory>

// The program's own start, ended by its first paint.
int main(int argc, char** argv)
{
    BeginStartup();
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(fichas);
    std::unique_ptr<PaintQuitter> quitter;
    return RunProgram(app,
                      [&](TFrmInicial& frm) { quitter = std::make_unique<PaintQuitter>(&frm); });
}
