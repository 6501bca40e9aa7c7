#include "dataset/CatalogueLock.h"

#include "common/AppError.h"
#include "common/DataFileLink.h"
#include "common/Seams.h"
#include "common/SystemError.h"

#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::chrono::milliseconds DefaultWait{5000};
std::chrono::milliseconds g_wait{0};
const bool g_seam = RegisterSeam([] { g_wait = {}; });

} // namespace

QString CatalogueLock::LockFileFor(const QString& catalogueFile)
{
    return catalogueFile + QStringLiteral(".lock");
}

std::chrono::milliseconds CatalogueLock::WaitLimit()
{
    return g_wait.count() > 0 ? g_wait : DefaultWait;
}

void CatalogueLock::SetWaitLimit(std::chrono::milliseconds limit)
{
    g_wait = limit;
}

CatalogueLock::CatalogueLock(const QString& catalogueFile)
    : m_catalogue(catalogueFile), m_path(LockFileFor(catalogueFile))
{
    // Polled rather than F_OFD_SETLKW, which cannot be given a time limit.
    const auto deadline = std::chrono::steady_clock::now() + WaitLimit();
    for (;;) {
        OpenLockFile();
        struct flock lock
        {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0) {
            // A lock on a file that is no longer the one at the path keeps nobody out: the
            // next station locks the file now there. Asked again after the catalogue's lock,
            // so that a holder of a lock file deleted meanwhile is not let through by it.
            if (Held() && LockCatalogue() && Held()) {
                ReadGeneration();
                return;
            }
        } else if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            const int error = errno;
            Release();
            throw AppError(QStringLiteral("Não foi possível bloquear o arquivo %1: %2")
                               .arg(m_path, SystemErrorText(error)));
        }
        Release();
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        QThread::msleep(20);
    }
    throw AppError(QStringLiteral("O cadastro de produtos está em uso em outro computador "
                                  "e não pôde ser alterado agora. Tente novamente em "
                                  "alguns instantes."));
}

void CatalogueLock::OpenLockFile()
{
    const QByteArray name = QFile::encodeName(m_path);
    // O_EXCL never follows a link; an existing file is opened by the data folder's rule. A
    // file deleted between the two opens is made again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            // Every station's user must open it for writing, whatever the umask.
            ::fchmod(m_fd, 0666);
            return;
        }
        if (errno != EEXIST)
            break;
        m_fd = OpenDataFile(m_path, O_RDWR | O_CLOEXEC);
        if (m_fd >= 0 || errno != ENOENT)
            break;
    }
    if (m_fd < 0)
        throw AppError(QStringLiteral("Não foi possível abrir o arquivo de bloqueio %1: %2")
                           .arg(m_path, SystemErrorText(errno)));
}

bool CatalogueLock::LockCatalogue()
{
    // A catalogue that is missing or cannot be read leaves the lock file alone to decide;
    // the read that follows tells why.
    try {
        m_catalogueFd = OpenDataFile(m_catalogue, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } catch (const AppError&) {
        m_catalogueFd = -1;
    }
    struct stat locked
    {};
    if (m_catalogueFd < 0 || ::fstat(m_catalogueFd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
        if (m_catalogueFd >= 0)
            ::close(m_catalogueFd);
        m_catalogueFd = -1;
        return true;
    }
    // A read lock, which needs no write permission on a file another user's station wrote.
    struct flock lock
    {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(m_catalogueFd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES || errno == EINTR)
            return false;
        if (CannotLockThere(errno))
            return LeaveToTheLockFile();
        FailToLockCatalogue();
    }
    // Taken before the look at the others: of two stations at this step at once, at least
    // one sees the other's.
    struct stat named
    {};
    if (::stat(QFile::encodeName(m_catalogue).constData(), &named) != 0 ||
        named.st_dev != locked.st_dev || named.st_ino != locked.st_ino)
        return false;
    struct flock other
    {};
    other.l_type = F_WRLCK;
    other.l_whence = SEEK_SET;
    if (::fcntl(m_catalogueFd, F_OFD_GETLK, &other) != 0) {
        if (CannotLockThere(errno))
            return LeaveToTheLockFile();
        FailToLockCatalogue();
    }
    return other.l_type == F_UNLCK;
}

bool CatalogueLock::CannotLockThere(int error)
{
    // A file system that keeps no such locks (the catalogue may be reached by the operator's
    // own link on another one) must not stop every change.
    return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP;
}

bool CatalogueLock::LeaveToTheLockFile()
{
    ::close(m_catalogueFd);
    m_catalogueFd = -1;
    return true;
}

void CatalogueLock::FailToLockCatalogue()
{
    const int error = errno;
    Release();
    throw AppError(QStringLiteral("Não foi possível bloquear o arquivo %1: %2")
                       .arg(m_catalogue, SystemErrorText(error)));
}

void CatalogueLock::Release()
{
    if (m_catalogueFd >= 0)
        ::close(m_catalogueFd);
    m_catalogueFd = -1;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CatalogueLock::Held() const
{
    struct stat locked
    {};
    struct stat named
    {};
    if (m_fd < 0 || ::fstat(m_fd, &locked) != 0 || locked.st_nlink == 0)
        return false;
    if (!ForeignLinkError(m_path).isEmpty())
        return false;
    return ::stat(QFile::encodeName(m_path).constData(), &named) == 0 &&
           named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
}

void CatalogueLock::RequireHeld() const
{
    if (Held())
        return;
    throw AppError(
        QStringLiteral("O arquivo de bloqueio %1 foi apagado ou substituído durante a "
                       "alteração do cadastro de produtos, que por isso não foi gravada. "
                       "Tente novamente.")
            .arg(m_path));
}

void CatalogueLock::ReadGeneration()
{
    char text[32] = {};
    const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
    if (n < 0) {
        const int error = errno;
        Release();
        throw AppError(QStringLiteral("Não foi possível ler o arquivo de bloqueio %1: %2")
                           .arg(m_path, SystemErrorText(error)));
    }
    // An empty or foreign lock file tells nothing: Unknown.
    m_generation = QByteArray(text, int(n)).trimmed().toULongLong();
}

void CatalogueLock::Advance()
{
    // A lock file made anew starts at a random generation, so that it cannot repeat one
    // that a station saw in the file it replaced.
    const quint64 next = m_generation != Unknown
                             ? m_generation + 1
                             : (QRandomGenerator::system()->generate64() >> 2) + 1;
    const QByteArray text = QByteArray::number(next) + '\n';
    if (::pwrite(m_fd, text.constData(), size_t(text.size()), 0) != text.size() ||
        ::ftruncate(m_fd, text.size()) != 0)
        throw AppError(QStringLiteral("Não foi possível gravar o arquivo de bloqueio %1: %2")
                           .arg(m_path, SystemErrorText(errno)));
    m_generation = next;
}

CatalogueLock::~CatalogueLock()
{
    // Closing the only descriptor of an open file description releases its lock.
    Release();
}
