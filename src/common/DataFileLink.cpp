/*
 * Judges the symbolic links a path leads through by their owners and opens files under that rule.
 * The chain is walked in one place, which yields a message or an empty text; the raising check and
 * the open both rest on it.
 */
#include "common/DataFileLink.h"

#include "common/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The kernel gives up on a chain of links at 40 as well.
constexpr int MaxLinks = 40;

bool Trusted(uid_t owner)
{
    // The effective user is compared, as that is the one the kernel uses for file access.
    return owner == ::geteuid() || owner == 0;
}

QString Message(const QString& link)
{
    return QStringLiteral("O arquivo %1 é um link simbólico de outro usuário e, por segurança, "
                          "não foi usado. Apague o link ou peça ao administrador que o remova.")
        .arg(QDir::toNativeSeparators(link));
}
} // namespace

QString ForeignLinkError(const QString& path)
{
    QString current = path;
    for (int depth = 0; depth < MaxLinks; ++depth) {
        const QByteArray name = QFile::encodeName(current);
        struct stat info
        {};
        // lstat looks at the link itself and not its target. A path that is missing or is no link
        // ends the chain without an objection.
        if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return QString();
        if (!Trusted(info.st_uid))
            return Message(current);
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(name.constData(), buffer, sizeof buffer);
        if (length <= 0 || size_t(length) >= sizeof buffer)
            return QString();
        const QString target = QFile::decodeName(QByteArray(buffer, length));
        // A relative target counts from the link's own folder: "b.xml" read from /dados/a.xml
        // leads to /dados/b.xml.
        current = QDir::isAbsolutePath(target) ? target
                                               : QFileInfo(current).absolutePath() + u'/' + target;
    }
    return QString();
}

void RequireNoForeignLink(const QString& path)
{
    const QString error = ForeignLinkError(path);
    if (!error.isEmpty())
        throw AppError(error);
}

int OpenDataFile(const QString& path, int flags, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), flags | O_NOFOLLOW, mode);
    // ELOOP is how O_NOFOLLOW reports a link in the last place; other failures go back with errno
    // untouched.
    if (fd >= 0 || errno != ELOOP)
        return fd;
    RequireNoForeignLink(path);
    return ::open(name.constData(), flags, mode);
}
