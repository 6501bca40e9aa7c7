#pragma once

#include <QString>
#include <functional>
#include <string>

// Runs body in a child process as the unprivileged user "nobody" (as the user the suite
// runs as, when that is not root) and gives back what it reported. Root opens every file,
// so only another user meets a file it may not read or a device it may not open. A report
// starting with "skip: " says why the body could not run.
std::string RunAsUnprivileged(const std::function<std::string()>& body);

// Makes a symbolic link at link to target as "nobody", as another user of a shared data
// folder would plant it; the link's folder is opened to every user (without the sticky
// bit, so that only the program's own rule stands between it and the link). Empty when
// planted, else why not ("skip: ..." when the test cannot run here).
std::string PlantForeignLink(const QString& link, const QString& target);
