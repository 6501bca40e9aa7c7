#pragma once

#include "common/AppInfo.h"

#include <QString>
#include <QStringList>

// The exit code of a run that cannot use its data folder.
constexpr int FolderErrorExitCode = 1;

// What the command line asks of one run. It is read before Qt starts, so that --help and
// --version answer without a display, and a wrong folder stops the run before any window.
struct StartOptions
{
    // False when the run ends at once with exitCode: after --help or --version (0), a
    // wrong option (2) or a data folder that cannot be used (1).
    bool run = false;
    int exitCode = 0;
    QString output; // for standard output
    QString error;  // for standard error
    // The folder of the program's files, absolute and without a trailing "/".
    QString dataFolder;
};

// arguments without the program's own name. The data folder is the one --data-dir names,
// which must exist, else the one the rule gives, created when it is the operator's.
StartOptions ReadCommandLine(const QStringList& arguments, DataFolderRule rule);
