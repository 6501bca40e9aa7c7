#include "app/Startup.h"

#include <QApplication>
#include <csignal>

int main(int argc, char** argv)
{
    // A network printer that drops the connection must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(fichas);
    return RunProgram(app);
}
