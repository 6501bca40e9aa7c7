#include "print/TDirectOutput.h"

#include "common/AppError.h"
#include "common/DataFileLink.h"
#include "common/SystemError.h"
#include "print/TPrinterPort.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Bytes kept before they go out; a whole voucher fits many times over.
constexpr qsizetype kBufferSize = 64 * 1024;
constexpr int kDefaultConnectTimeoutMs = 5000;
int g_connectTimeoutMs = kDefaultConnectTimeoutMs;
// A network printer that stops reading (out of paper, jammed) fails the print instead
// of freezing the window.
constexpr int kSendTimeoutSeconds = 30;
// How long a network printer has to close its side after the last byte of a print.
constexpr int kDefaultCloseWaitMs = 3000;
int g_closeWaitMs = kDefaultCloseWaitMs;

bool SetBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

// With the cause in *error when it fails: the connect's own, or ETIMEDOUT when the printer
// did not answer in time.
int ConnectWithTimeout(const addrinfo& address, int* error)
{
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          address.ai_protocol);
    if (fd == -1) {
        *error = errno;
        return -1;
    }
    int rc = connect(fd, address.ai_addr, address.ai_addrlen);
    *error = rc == -1 ? errno : 0;
    if (rc == -1 && errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        do
            rc = poll(&waiting, 1, g_connectTimeoutMs);
        while (rc == -1 && errno == EINTR);
        int pending = 0;
        socklen_t length = sizeof pending;
        if (rc == 0)
            *error = ETIMEDOUT;
        else if (rc == -1)
            *error = errno;
        else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
            *error = errno;
        else
            *error = pending;
        rc = *error == 0 ? 0 : -1;
    }
    if (rc == 0 && SetBlocking(fd)) {
        const timeval timeout{kSendTimeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        return fd;
    }
    if (rc == 0)
        *error = errno;
    close(fd);
    return -1;
}

// The reason, in the operator's words followed by the system's, for a failed connection.
QString ConnectFailure(int error)
{
    QString reason;
    switch (error) {
    case ECONNREFUSED:
        reason = QStringLiteral("conexão recusada");
        break;
    case ETIMEDOUT:
        reason = QStringLiteral("a impressora não respondeu a tempo");
        break;
    case ENETUNREACH:
    case EHOSTUNREACH:
        reason = QStringLiteral("endereço inacessível pela rede");
        break;
    default:
        reason = QStringLiteral("não foi possível conectar");
        break;
    }
    return reason + QStringLiteral(" (") + SystemErrorText(error) + u')';
}

int OpenNetwork(const QString& target, QString* reason)
{
    const QUrl url(target);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0) {
        *reason =
            QStringLiteral("endereço de rede incompleto ou inválido; use tcp://ENDEREÇO:PORTA");
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(url.host().toUtf8().constData(),
                                   QByteArray::number(url.port()).constData(), &hints, &found);
    if (lookup != 0) {
        const QString cause = lookup == EAI_SYSTEM ? SystemErrorText(errno)
                                                   : QString::fromLocal8Bit(gai_strerror(lookup));
        *reason = QStringLiteral("endereço não encontrado (") + cause + u')';
        return -1;
    }
    int fd = -1;
    int error = 0;
    // The last address's cause is given: a name's IPv4 address usually comes last and is
    // the one a receipt printer has.
    for (addrinfo* address = found; address && fd == -1; address = address->ai_next)
        fd = ConnectWithTimeout(*address, &error);
    freeaddrinfo(found);
    if (fd == -1)
        *reason = ConnectFailure(error);
    return fd;
}

// A serial printer must get the bytes as they are: no line-end translation, no echo, no
// waiting for a modem's carrier. The line speed stays as it was set.
void MakeRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return;
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &settings);
}

mode_t ModeOf(const QString& path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// The reason, in the operator's words followed by the system's, for a path that did not
// open. A refusal of rights keeps the system's words alone, which name the cause plainly.
QString PathFailure(const QString& path, int error)
{
    QString reason;
    switch (error) {
    case EACCES:
    case EPERM:
        return SystemErrorText(error);
    case ENOENT:
        reason = QStringLiteral("o dispositivo ou arquivo não existe");
        break;
    case ENXIO:
    case ENODEV:
        reason = S_ISFIFO(ModeOf(path)) ? QStringLiteral("nenhum programa está lendo o FIFO")
                                        : QStringLiteral("o dispositivo não está conectado");
        break;
    case EISDIR:
        reason = QStringLiteral("é uma pasta");
        break;
    case ENOTDIR:
        reason = QStringLiteral("uma parte do caminho não é uma pasta");
        break;
    case EBUSY:
        reason = QStringLiteral("o dispositivo está em uso");
        break;
    case EROFS:
        reason = QStringLiteral("o sistema de arquivos é somente para leitura");
        break;
    default:
        reason = QStringLiteral("não foi possível abrir");
        break;
    }
    return reason + QStringLiteral(" (") + SystemErrorText(error) + u')';
}

int OpenPath(const QString& path, TDirectOutput::Target how, const QString& name, QString* reason)
{
    // Non-blocking only while opening, so that a serial line without carrier or a pipe
    // without reader cannot hang the program here. A missing device is an error, not a
    // new file among the devices, and a port's device is never created or emptied.
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (how != TDirectOutput::Target::PortDevice) {
        flags |= O_TRUNC;
        if (!path.startsWith(QLatin1String("/dev/")))
            flags |= O_CREAT;
    } else if (const mode_t mode = ModeOf(path)) {
        // Named before opening: a directory would otherwise only say "is a directory".
        *reason = TPrinterPort::DeviceKindError(name, path, mode);
        if (!reason->isEmpty())
            return -1;
    }
    int fd = -1;
    if (how == TDirectOutput::Target::DataFile) {
        try {
            fd = OpenDataFile(path, flags, 0666);
        } catch (const AppError& refused) {
            *reason = refused.message();
            return -1;
        }
    } else {
        fd = open(QFile::encodeName(path).constData(), flags, 0666);
    }
    if (fd == -1) {
        *reason = path + QStringLiteral(": ") + PathFailure(path, errno);
        return -1;
    }
    struct stat info
    {};
    if (how == TDirectOutput::Target::PortDevice && fstat(fd, &info) == 0) {
        // The device may have been replaced since it was looked at.
        *reason = TPrinterPort::DeviceKindError(name, path, info.st_mode);
        if (!reason->isEmpty()) {
            close(fd);
            return -1;
        }
    }
    if (!SetBlocking(fd)) {
        *reason = path + QStringLiteral(": ") + PathFailure(path, errno);
        close(fd);
        return -1;
    }
    if (isatty(fd))
        MakeRaw(fd);
    return fd;
}

bool IsPipe(int fd)
{
    struct stat status
    {};
    return fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the program;
// it is held back for the write and the error comes back as EPIPE instead.
ssize_t WriteToPipe(int fd, const char* data, size_t size)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = write(fd, data, size);
    const int error = errno;
    if (written == -1 && error == EPIPE && !wasPending) {
        const timespec noWait{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// Ends the sending side and waits until the printer closes its own. A printer that
// resets the connection has not taken the bytes, however well they went out; one that
// keeps the connection open past the wait is taken to have printed. 0 or the error.
int AwaitPeerClose(int fd, int waitMs)
{
    if (shutdown(fd, SHUT_WR) != 0) {
        // A reset that came in meanwhile is the better cause than "not connected".
        int pending = 0;
        socklen_t length = sizeof pending;
        const int error = errno;
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0
                   ? pending
                   : error;
    }
    const QDeadlineTimer deadline(waitMs);
    char discarded[512];
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, int(deadline.remainingTime()));
        if (ready == -1 && errno == EINTR)
            continue;
        if (ready == -1)
            return errno;
        if (ready == 0)
            return 0;
        // Status bytes some printers send back are not needed.
        const ssize_t got = recv(fd, discarded, sizeof discarded, MSG_DONTWAIT);
        if (got == 0)
            return 0;
        if (got == -1 && errno != EINTR && errno != EAGAIN)
            return errno;
    }
}

} // namespace

void TDirectOutput::SetNetworkCloseWait(int milliseconds)
{
    g_closeWaitMs = milliseconds < 0 ? kDefaultCloseWaitMs : milliseconds;
}

void TDirectOutput::SetConnectTimeout(int milliseconds)
{
    g_connectTimeoutMs = milliseconds < 0 ? kDefaultConnectTimeoutMs : milliseconds;
}

std::unique_ptr<TDirectOutput> TDirectOutput::Open(const QString& target, const QString& name,
                                                   Target how, QString* failure)
{
    const bool network = TPrinterPort::IsNetwork(target);
    QString reason;
    const int fd = network ? OpenNetwork(target, &reason) : OpenPath(target, how, name, &reason);
    if (fd == -1) {
        if (failure)
            *failure = network ? target + QStringLiteral(": ") + reason : reason;
        return nullptr;
    }
    auto output = std::unique_ptr<TDirectOutput>(new TDirectOutput(fd, name));
    output->FKind = network ? Kind::Socket : IsPipe(fd) ? Kind::Pipe : Kind::File;
    return output;
}

TDirectOutput::TDirectOutput(int fd, const QString& name) : FFd(fd), FName(name)
{
    FBuffer.reserve(kBufferSize);
}

// An output that was not closed was abandoned by a failing print: what is still buffered
// is dropped and the descriptor released.
TDirectOutput::~TDirectOutput()
{
    if (FFd != -1)
        close(FFd);
}

void TDirectOutput::Write(const QByteArray& bytes)
{
    FBuffer.append(bytes);
    if (FBuffer.size() >= kBufferSize)
        Flush();
}

void TDirectOutput::Flush()
{
    const char* data = FBuffer.constData();
    qsizetype left = FBuffer.size();
    while (left > 0) {
        ssize_t written;
        if (FKind == Kind::Socket)
            written = send(FFd, data, size_t(left), MSG_NOSIGNAL);
        else if (FKind == Kind::Pipe)
            written = WriteToPipe(FFd, data, size_t(left));
        else
            written = write(FFd, data, size_t(left));
        if (written == -1 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written == 0 ? EIO : errno;
            FBuffer.clear();
            throw AppError(QStringLiteral("Erro de entrada/saída ao gravar na porta %1: %2")
                               .arg(FName, SystemErrorText(error)));
        }
        data += written;
        left -= written;
    }
    FBuffer.clear();
}

void TDirectOutput::Close()
{
    if (FFd == -1)
        return;
    Flush();
    if (FKind == Kind::Socket) {
        if (const int error = AwaitPeerClose(FFd, g_closeWaitMs))
            throw AppError(QStringLiteral("Erro de entrada/saída ao gravar na porta %1: %2")
                               .arg(FName, SystemErrorText(error)));
    }
    const int fd = FFd;
    FFd = -1;
    // close() may report a write that failed late (a network file system, a full disk);
    // the descriptor is released whatever it says.
    if (close(fd) != 0 && errno != EINTR)
        throw AppError(QStringLiteral("Erro de entrada/saída ao fechar a porta %1: %2")
                           .arg(FName, SystemErrorText(errno)));
}
