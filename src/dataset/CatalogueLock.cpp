#include "dataset/CatalogueLock.h"

#include "common/AppError.h"
#include "common/SystemError.h"

#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::chrono::milliseconds DefaultWait{5000};
std::chrono::milliseconds g_wait{0};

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
{
    m_path = LockFileFor(catalogueFile);
    const QString& path = m_path;
    const QByteArray name = QFile::encodeName(path);
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd >= 0)
        ::fchmod(m_fd, 0666); // every station's user must open it for writing, whatever the umask
    else if (errno == EEXIST)
        m_fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        throw AppError(QStringLiteral("Não foi possível abrir o arquivo de bloqueio %1: %2")
                           .arg(path, SystemErrorText(errno)));

    struct flock lock
    {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Polled rather than F_OFD_SETLKW, which cannot be given a time limit.
    const auto deadline = std::chrono::steady_clock::now() + WaitLimit();
    for (;;) {
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0) {
            ReadGeneration();
            return;
        }
        const int error = errno;
        if (error != EAGAIN && error != EACCES && error != EINTR) {
            ::close(m_fd);
            throw AppError(QStringLiteral("Não foi possível bloquear o arquivo %1: %2")
                               .arg(path, SystemErrorText(error)));
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        QThread::msleep(20);
    }
    ::close(m_fd);
    throw AppError(QStringLiteral("O cadastro de produtos está em uso em outro computador "
                                  "e não pôde ser alterado agora. Tente novamente em "
                                  "alguns instantes."));
}

void CatalogueLock::ReadGeneration()
{
    char text[32] = {};
    const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
    if (n < 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        throw AppError(QStringLiteral("Não foi possível ler o arquivo de bloqueio %1: %2")
                           .arg(m_path, SystemErrorText(error)));
    }
    // An empty or foreign lock file counts as generation 0.
    m_generation = QByteArray(text, int(n)).trimmed().toULongLong();
}

void CatalogueLock::Advance()
{
    const QByteArray text = QByteArray::number(m_generation + 1) + '\n';
    if (::pwrite(m_fd, text.constData(), size_t(text.size()), 0) != text.size() ||
        ::ftruncate(m_fd, text.size()) != 0)
        throw AppError(QStringLiteral("Não foi possível gravar o arquivo de bloqueio %1: %2")
                           .arg(m_path, SystemErrorText(errno)));
    ++m_generation;
}

CatalogueLock::~CatalogueLock()
{
    // Closing the only descriptor of the open file description releases its lock.
    if (m_fd >= 0)
        ::close(m_fd);
}
