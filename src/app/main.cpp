#include "app/CommandLine.h"
#include "app/FichasApplication.h"
#include "app/Startup.h"
#include "common/AppInfo.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const StartOptions options = ReadCommandLine(arguments, BuiltDataFolderRule());
    std::fputs(options.output.toLocal8Bit().constData(), stdout);
    std::fputs(options.error.toLocal8Bit().constData(), stderr);
    if (!options.run)
        return options.exitCode;
    SetAppPathOverride(options.dataFolder);

    // A network printer that drops the connection must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    FichasApplication app(argc, argv);
    Q_INIT_RESOURCE(fichas);
    return RunProgram(app);
}
