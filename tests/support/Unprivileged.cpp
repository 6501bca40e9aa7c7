/*
 * Runs a function in a forked child, which first turns into nobody when the process is root, and
 * brings its text back through a pipe. A text starting with "skip:" means the conditions could not
 * be set up. PlantForeignLink uses this to make a link that belongs to another user.
 */
#include "Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <exception>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string RunAsUnprivileged(const std::function<std::string()>& body)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() == 0 && !nobody)
        return "skip: there is no user nobody";
    // The zeros are never applied: without nobody only a process that is not root gets this far,
    // and it keeps its own user.
    const uid_t uid = nobody ? nobody->pw_uid : 0;
    const gid_t gid = nobody ? nobody->pw_gid : 0;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "skip: no pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "skip: cannot fork";
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string report;
        // Groups go first and the user last, since after setuid the process may no longer change
        // its groups.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            report = std::string("skip: cannot become nobody: ") + std::strerror(errno);
        else {
            try {
                report = body();
            } catch (const std::exception& e) {
                report = std::string("unexpected error: ") + e.what();
            }
        }
        // Only this text reaches the parent; what the body changed in memory stays in the child.
        // _exit then leaves without running the exit handlers and static destructors copied from
        // the parent.
        const ssize_t written = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(written == ssize_t(report.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    ssize_t n;
    // Ends when the child's end of the pipe closes. Reading before waitpid lets a report larger
    // than the pipe get through.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Also covers a child killed by a signal, which may have left no report at all.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (the child process failed)";
    return report;
}

std::string PlantForeignLink(const QString& link, const QString& target)
{
    if (::geteuid() != 0)
        return "skip: only root can act as another user";
    const QByteArray folder = QFile::encodeName(QFileInfo(link).absolutePath());
    // Nobody needs write permission on the folder to create an entry in it.
    if (::chmod(folder.constData(), 0777) != 0)
        return std::string("skip: cannot open the folder to all: ") + std::strerror(errno);
    const QByteArray from = QFile::encodeName(link);
    const QByteArray to = QFile::encodeName(target);
    // An empty result means the link was made; the target need not exist.
    return RunAsUnprivileged([&]() -> std::string {
        if (::symlink(to.constData(), from.constData()) != 0)
            return std::string("symlink: ") + std::strerror(errno);
        return std::string();
    });
}
