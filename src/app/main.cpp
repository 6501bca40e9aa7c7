#include "app/CommandLine.h"
#include "app/FichasApplication.h"
#include "app/Startup.h"
#include "common/AppInfo.h"
#include "common/ProgramLocale.h"

#include <QMessageBox>
#include <csignal>
#include <cstdio>

namespace {
bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const StartOptions options = ReadCommandLine(arguments, BuiltDataFolderRule());
    std::fputs(options.output.toLocal8Bit().constData(), stdout);
    std::fputs(options.error.toLocal8Bit().constData(), stderr);
    if (!options.run) {
        // Started from the desktop's menu nobody reads standard error, and a shared folder
        // that is not mounted is the usual cause: say it in a window when there is a screen.
        if (options.exitCode == FolderErrorExitCode && HasDisplay()) {
            QApplication app(argc, argv);
            InstallQtTranslations(app);
            QMessageBox::critical(nullptr, QStringLiteral("Fichas"), options.error.trimmed());
        }
        return options.exitCode;
    }
    SetAppPathOverride(options.dataFolder);

    // A network printer that drops the connection must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    BeginStartup();
    FichasApplication app(argc, argv);
    Q_INIT_RESOURCE(fichas);
    return RunProgram(app);
}
