#include "dataset/CatalogueLock.h"

#include "common/AppError.h"
#include "common/DataFileLink.h"
#include "common/Seams.h"
#include "common/SystemError.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds DefaultWait{5000};
std::chrono::milliseconds g_wait{0};
const bool g_seam = RegisterSeam([] { g_wait = {}; });

// How often a lock that cannot be waited on in line is asked for again.
constexpr std::chrono::milliseconds CatalogueRetry{20};

// The signal that ends a blocking wait for the lock: one of the real-time signals, which
// nothing else here uses. Its handler does nothing; the wait returns with EINTR.
int AlarmSignal()
{
    return SIGRTMIN + 3;
}

void OnAlarm(int) {}

// Wakes the calling thread from a blocking wait at deadline, and every few milliseconds after
// it, should the first signal have come just before the wait began. False when the system
// gives no timer.
bool ArmAlarm(Clock::time_point deadline, timer_t& timer, sigset_t& mask)
{
    static const bool handled = [] {
        struct sigaction action
        {};
        action.sa_handler = OnAlarm;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: the wait must end.
        return ::sigaction(AlarmSignal(), &action, nullptr) == 0;
    }();
    if (!handled)
        return false;
    struct sigevent event
    {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = AlarmSignal();
    event._sigev_un._tid = ::gettid(); // sigev_notify_thread_id
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return false;
    const auto sinceEpoch = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    struct itimerspec when
    {};
    when.it_value.tv_sec = seconds.count();
    when.it_value.tv_nsec = std::chrono::nanoseconds(sinceEpoch - seconds).count();
    when.it_interval.tv_nsec = 5'000'000;
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, AlarmSignal());
    if (::timer_settime(timer, TIMER_ABSTIME, &when, nullptr) != 0 ||
        ::pthread_sigmask(SIG_UNBLOCK, &alarm, &mask) != 0) {
        ::timer_delete(timer);
        return false;
    }
    return true;
}

void DisarmAlarm(timer_t timer, const sigset_t& mask)
{
    ::timer_delete(timer);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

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
    const Clock::time_point deadline = Clock::now() + WaitLimit();
    for (;;) {
        OpenLockFile();
        if (TakeLockFile(deadline)) {
            // A lock on a file that is no longer the one at the path keeps nobody out: the
            // next station locks the file now there. Asked after the catalogue's lock, so that
            // a holder of a lock file deleted meanwhile is not let through by it.
            const bool catalogue = LockCatalogue();
            if (catalogue && Held()) {
                ReadGeneration();
                return;
            }
            Release();
            // Another station's change still holds the catalogue: it has no queue to wait in.
            if (!catalogue && Clock::now() < deadline)
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(CatalogueRetry, deadline - Clock::now()));
        } else {
            Release();
        }
        if (Clock::now() >= deadline)
            break;
    }
    throw AppError(QStringLiteral("O cadastro de produtos está em uso em outro computador "
                                  "e não pôde ser alterado agora. Tente novamente em "
                                  "alguns instantes."));
}

bool CatalogueLock::TakeLockFile(Clock::time_point deadline)
{
    // Alone: nobody is in line, and the lock is free.
    if (!AnyoneInLine()) {
        if (SetRange(F_OFD_SETLK, HeldByte, F_WRLCK))
            return true;
        if (!Busy(errno))
            FailToLock(errno);
    }

    // In line: the kernel wakes every station that waits for a lock once it is let go, and
    // lets in whichever asks first, most often the holder itself. So each station waits for
    // the one before it only, which keeps its place until it has had the lock and let it go
    // (or given up, or died: its place goes with it).
    timer_t alarm{};
    sigset_t mask{};
    bool armed = false;
    const auto disarm = qScopeGuard([&] {
        if (armed)
            DisarmAlarm(alarm, mask);
    });
    const auto wait = [&](off_t byte, short type) {
        if (SetRange(F_OFD_SETLK, byte, type))
            return true;
        if (!Busy(errno))
            FailToLock(errno);
        if (!armed)
            armed = ArmAlarm(deadline, alarm, mask);
        for (;;) {
            if (Clock::now() >= deadline)
                return false;
            // Without a timer to end the wait, the lock is asked for now and then.
            if (SetRange(armed ? F_OFD_SETLKW : F_OFD_SETLK, byte, type))
                return true;
            if (!Busy(errno))
                FailToLock(errno);
            // Woken by the timer, or by another signal, it waits again at once; told that
            // the lock is taken, it asks again in a while.
            if (!armed || errno != EINTR)
                std::this_thread::sleep_for(CatalogueRetry);
        }
    };

    if (!wait(LineByte, F_WRLCK))
        return false;
    quint64 place = ReadNextPlace();
    // A place still taken is a station's in line after a hand or an older program reset the
    // count: the next free one is as good.
    int tries = 0;
    while (!SetRange(F_OFD_SETLK, PlaceByte(place), F_WRLCK)) {
        if (!Busy(errno) || ++tries == 1000)
            FailToLock(errno);
        ++place;
    }
    WriteNextPlace(place + 1);
    SetRange(F_OFD_SETLK, LineByte, F_UNLCK);

    // Until the station before lets go of its place; then the lock is free, or taken by a
    // station whose turn came while the one before gave up.
    if (!wait(PlaceByte(place - 1), F_RDLCK))
        return false;
    SetRange(F_OFD_SETLK, PlaceByte(place - 1), F_UNLCK);
    return wait(HeldByte, F_WRLCK);
}

bool CatalogueLock::Busy(int error)
{
    return error == EAGAIN || error == EACCES || error == EINTR;
}

bool CatalogueLock::SetRange(int command, off_t byte, short type) const
{
    struct flock lock
    {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(m_fd, command, &lock) == 0;
}

bool CatalogueLock::AnyoneInLine()
{
    struct flock lock
    {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = PlaceByte(0);
    lock.l_len = Places;
    if (::fcntl(m_fd, F_OFD_GETLK, &lock) != 0)
        FailToLock(errno);
    return lock.l_type != F_UNLCK;
}

off_t CatalogueLock::PlaceByte(quint64 place)
{
    return off_t(FirstPlaceByte + place % Places);
}

quint64 CatalogueLock::ReadNextPlace()
{
    char text[24] = {};
    const ssize_t n = ::pread(m_fd, text, sizeof text - 1, NextPlaceAt);
    return n > 0 ? QByteArray(text, int(n)).trimmed().toULongLong() : 0;
}

void CatalogueLock::WriteNextPlace(quint64 place)
{
    // Lost with a lock file made anew, which has no line yet either.
    const QByteArray text = QByteArray::number(place).rightJustified(20, '0') + '\n';
    if (::pwrite(m_fd, text.constData(), size_t(text.size()), NextPlaceAt) != text.size())
        FailToLock(errno);
}

void CatalogueLock::FailToLock(int error)
{
    Release();
    throw AppError(QStringLiteral("Não foi possível bloquear o arquivo %1: %2")
                       .arg(m_path, SystemErrorText(error)));
}

void CatalogueLock::OpenLockFile()
{
    const QByteArray name = QFile::encodeName(m_path);
    // The file is there but once: it is opened by the data folder's rule, and made where it
    // is missing with O_EXCL, which never follows a link. A file made or deleted between the
    // two opens is opened or made again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_fd = OpenDataFile(m_path, O_RDWR | O_CLOEXEC);
        if (m_fd >= 0 || errno != ENOENT)
            break;
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            // Every station's user must open it for writing, whatever the umask.
            ::fchmod(m_fd, 0666);
            return;
        }
        if (errno != EEXIST)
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
    const QByteArray name = QFile::encodeName(m_path);
    if (::lstat(name.constData(), &named) != 0)
        return false;
    // Through a link only when it is one the data folder's rule lets be followed.
    if (S_ISLNK(named.st_mode) &&
        (!ForeignLinkError(m_path).isEmpty() || ::stat(name.constData(), &named) != 0))
        return false;
    return named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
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
    char text[NextPlaceAt] = {};
    const ssize_t n = ::pread(m_fd, text, sizeof text, 0);
    if (n < 0) {
        const int error = errno;
        Release();
        throw AppError(QStringLiteral("Não foi possível ler o arquivo de bloqueio %1: %2")
                           .arg(m_path, SystemErrorText(error)));
    }
    // An empty or foreign lock file tells nothing: Unknown. Where only the line's next place
    // was written, the field is zeros.
    QByteArray field(text, int(n));
    field.truncate(field.indexOf('\n') >= 0 ? field.indexOf('\n') : field.size());
    field.truncate(field.indexOf('\0') >= 0 ? field.indexOf('\0') : field.size());
    m_generation = field.trimmed().toULongLong();
}

void CatalogueLock::Advance()
{
    // A lock file made anew starts at a random generation, so that it cannot repeat one
    // that a station saw in the file it replaced.
    const quint64 next = m_generation != Unknown
                             ? m_generation + 1
                             : (QRandomGenerator::system()->generate64() >> 2) + 1;
    // A field of its own, which leaves the line's next place after it alone.
    const QByteArray text = QByteArray::number(next).leftJustified(NextPlaceAt - 1, ' ') + '\n';
    if (::pwrite(m_fd, text.constData(), size_t(text.size()), 0) != text.size())
        throw AppError(QStringLiteral("Não foi possível gravar o arquivo de bloqueio %1: %2")
                           .arg(m_path, SystemErrorText(errno)));
    m_generation = next;
}

CatalogueLock::~CatalogueLock()
{
    // Closing the only descriptor of an open file description releases its lock.
    Release();
}
