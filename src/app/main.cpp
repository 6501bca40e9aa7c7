#include "app/FichasApplication.h"
#include "app/Startup.h"

#include <csignal>

int main(int argc, char** argv)
{
    // A network printer that drops the connection must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    FichasApplication app(argc, argv);
    Q_INIT_RESOURCE(fichas);
    return RunProgram(app);
}
