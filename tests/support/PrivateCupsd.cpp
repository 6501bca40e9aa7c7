#include "PrivateCupsd.h"

#include "WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    // Sizes are compared in UTF-8 bytes, not characters, and a short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// cupsd refuses to run its children as root: as root it runs them as lp, which must own
// the directories it writes.
bool ChownTree(const QString& path, uid_t uid, gid_t gid)
{
    if (chown(QFile::encodeName(path).constData(), uid, gid) != 0)
        return false;
    const QDir dir(path);
    // A subdirectory changes its own owner at the start of the recursive call, so only the other
    // entries are changed here. The first failure stops the walk.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry.isDir() ? !ChownTree(entry.filePath(), uid, gid)
                          : chown(QFile::encodeName(entry.filePath()).constData(), uid, gid) != 0)
            return false;
    return true;
}

} // namespace

PrivateCupsd::PrivateCupsd()
{
    m_failure = start();
    if (m_failure.isEmpty())
        qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
}

PrivateCupsd::~PrivateCupsd()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        // A polite end first, with five seconds for it, then a kill. The last wait collects the
        // killed process and returns at once when it had already finished.
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
}

QString PrivateCupsd::socketPath() const
{
    // Must stay the same path as the Listen line in writeConfiguration().
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

QString PrivateCupsd::start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary directory");
    if (!writeConfiguration())
        return QStringLiteral("cannot write the scheduler's configuration");
    const QString d = m_dir.path();
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd.start(QStringLiteral("cupsd"),
                  {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
    if (!m_cupsd.waitForStarted(5000))
        return QStringLiteral("cupsd cannot be run: %1").arg(m_cupsd.errorString());
    WaitFor([this] { return socketAccepts() || m_cupsd.state() == QProcess::NotRunning; });
    if (!socketAccepts()) {
        QFile log(d + "/log/error_log");
        log.open(QIODevice::ReadOnly);
        return QStringLiteral("cupsd did not start: %1 %2")
            .arg(QString::fromLocal8Bit(m_cupsd.readAll()), QString::fromLocal8Bit(log.readAll()));
    }
    return QString();
}

bool PrivateCupsd::writeConfiguration()
{
    const QString d = m_dir.path();
    const QDir root(d);
    // mkpath makes missing parents too, so "spool/tmp" also creates "spool".
    for (const char* sub : {"spool/tmp", "cache", "state", "log", "ppd"})
        if (!root.mkpath(QString::fromLatin1(sub)))
            return false;
    const QString cupsd = QStringLiteral("Listen %1/cups.sock\n"
                                         "LogLevel warn\n"
                                         "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                         "<Location /admin>\nOrder allow,deny\nAllow all\n"
                                         "</Location>\n")
                              .arg(d);
    // One arg() fills every %1, which keeps all that is written under the temporary directory.
    // Only the helper programs and data files come from the installed CUPS.
    QString files = QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                   "StateDir %1/state\nTempDir %1/spool/tmp\n"
                                   "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                   "PageLog %1/log/page_log\nServerBin /usr/lib/cups\n"
                                   "DataDir /usr/share/cups\n")
                        .arg(d);
    // Started by root, the scheduler gets the lp user and group. Otherwise the caller's own group
    // becomes the system group, and the line is left out when that group has no entry.
    if (geteuid() == 0) {
        files += QStringLiteral("User lp\nGroup lp\nSystemGroup root\n");
    } else if (const group* own = getgrgid(getgid())) {
        files += QStringLiteral("SystemGroup %1\n").arg(QString::fromLocal8Bit(own->gr_name));
    }
    if (!WriteText(d + "/cupsd.conf", cupsd) || !WriteText(d + "/cups-files.conf", files))
        return false;
    // QTemporaryDir makes its directory for the owner alone; lp has to pass through it to reach
    // the subdirectories.
    if (chmod(QFile::encodeName(d).constData(), 0755) != 0)
        return false;
    if (geteuid() == 0) {
        const passwd* lp = getpwnam("lp");
        if (!lp)
            return false;
        // Comes after the mkpath calls because the directories must exist. The configuration files
        // and "ppd" keep their owner.
        for (const char* sub : {"spool", "cache", "state", "log"})
            if (!ChownTree(d + u'/' + QString::fromLatin1(sub), lp->pw_uid, lp->pw_gid))
                return false;
    }
    return true;
}

bool PrivateCupsd::socketAccepts() const
{
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its ending zero must both fit in sun_path, so a path exactly as long as the
    // field is refused too. The zero itself comes from the cleared structure.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket file alone is not enough: connect succeeds only once a process listens on it.
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

QString PrivateCupsd::lpadmin(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set in the child's own environment, so the call reaches this scheduler whatever CUPS_SERVER
    // holds in the test process.
    environment.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("lpadmin"), arguments);
    // waitForFinished is also false when lpadmin could not be started. One still running after 20
    // seconds is killed when the QProcess goes out of scope.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("lpadmin failed: %1").arg(QString::fromLocal8Bit(process.readAll()));
    return QString();
}
