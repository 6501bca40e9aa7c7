#pragma once

#include <functional>
#include <string>

// Runs body in a child process as the unprivileged user "nobody" (as the user the suite
// runs as, when that is not root) and gives back what it reported. Root opens every file,
// so only another user meets a file it may not read or a device it may not open. A report
// starting with "skip: " says why the body could not run.
std::string RunAsUnprivileged(const std::function<std::string()>& body);
