#include "print/TNetworkOutput.h"

#include "common/AppError.h"
#include "common/Seams.h"
#include "common/SystemError.h"

#include <QDeadlineTimer>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

constexpr int kDefaultConnectTimeoutMs = 5000;
std::atomic<int> g_connectTimeoutMs = kDefaultConnectTimeoutMs;
// A network printer that stops reading (out of paper, jammed) fails the print instead
// of freezing the window.
constexpr int kSendTimeoutSeconds = 30;
// How long a network printer has to close its side after the last byte of a print.
constexpr int kDefaultCloseWaitMs = 3000;
std::atomic<int> g_closeWaitMs = kDefaultCloseWaitMs;

const bool g_seam = RegisterSeam([] {
    g_connectTimeoutMs = kDefaultConnectTimeoutMs;
    g_closeWaitMs = kDefaultCloseWaitMs;
});

bool SetBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

// A connection, or why there is none: the connect's own error, or ETIMEDOUT when the
// printer did not answer in time.
struct Connection
{
    FileDescriptor fd;
    int error = 0;
};

Connection ConnectWithTimeout(const addrinfo& address)
{
    int error = 0;
    FileDescriptor fd(socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                             address.ai_protocol));
    if (!fd.Valid())
        return {FileDescriptor(), errno};
    int rc = connect(fd.Get(), address.ai_addr, address.ai_addrlen);
    error = rc == -1 ? errno : 0;
    if (rc == -1 && errno == EINPROGRESS) {
        pollfd waiting{fd.Get(), POLLOUT, 0};
        do
            rc = poll(&waiting, 1, g_connectTimeoutMs);
        while (rc == -1 && errno == EINTR);
        int pending = 0;
        socklen_t length = sizeof pending;
        if (rc == 0)
            error = ETIMEDOUT;
        else if (rc == -1)
            error = errno;
        else if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
            error = errno;
        else
            error = pending;
        rc = error == 0 ? 0 : -1;
    }
    if (rc == 0 && SetBlocking(fd.Get())) {
        const timeval timeout{kSendTimeoutSeconds, 0};
        setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        // Each write is a whole piece (a print, a status request): none waits for the
        // printer's acknowledgement of the one before.
        const int on = 1;
        setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return {std::move(fd), 0};
    }
    if (rc == 0)
        error = errno;
    return {FileDescriptor(), error};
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

// Raises AppError with the address and why it could not be reached.
FileDescriptor Connect(const QString& address)
{
    const auto fail = [&address](const QString& reason) {
        return AppError(address + QStringLiteral(": ") + reason);
    };
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0)
        throw fail(
            QStringLiteral("endereço de rede incompleto ou inválido; use tcp://ENDEREÇO:PORTA"));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(url.host().toUtf8().constData(),
                                   QByteArray::number(url.port()).constData(), &hints, &found);
    if (lookup != 0)
        throw fail(QStringLiteral("endereço não encontrado (") + AddressErrorText(lookup) + u')');
    FileDescriptor fd;
    int error = 0;
    // The last address's cause is given: a name's IPv4 address usually comes last and is
    // the one a receipt printer has.
    for (addrinfo* next = found; next && !fd.Valid(); next = next->ai_next) {
        Connection connection = ConnectWithTimeout(*next);
        fd = std::move(connection.fd);
        error = connection.error;
    }
    freeaddrinfo(found);
    if (!fd.Valid())
        throw fail(ConnectFailure(error));
    return fd;
}

} // namespace

void TNetworkOutput::SetNetworkCloseWait(int milliseconds)
{
    g_closeWaitMs = milliseconds < 0 ? kDefaultCloseWaitMs : milliseconds;
}

void TNetworkOutput::SetConnectTimeout(int milliseconds)
{
    g_connectTimeoutMs = milliseconds < 0 ? kDefaultConnectTimeoutMs : milliseconds;
}

std::unique_ptr<TDirectOutput> TNetworkOutput::Open(const QString& address, const QString& port)
{
    FileDescriptor fd = Connect(address);
    return std::unique_ptr<TDirectOutput>(new TNetworkOutput(std::move(fd), port));
}

ssize_t TNetworkOutput::WriteSome(const char* data, size_t size)
{
    return send(Descriptor(), data, size, MSG_NOSIGNAL);
}

// The system turns quick acknowledgements off again by itself, so they are asked for at every
// read.
void TNetworkOutput::Acknowledge()
{
    const int on = 1;
    setsockopt(Descriptor(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

// Ends the sending side and waits until the printer closes its own. A printer that
// resets the connection has not taken the bytes, however well they went out; one that
// keeps the connection open past the wait is taken to have printed.
int TNetworkOutput::AwaitDelivery()
{
    const int fd = Descriptor();
    if (Delivered()) {
        // Its answer came after the last byte: the printer has them all. Bytes left unread
        // would turn the close into a reset rather than an orderly end.
        shutdown(fd, SHUT_WR);
        char discarded[512];
        while (recv(fd, discarded, sizeof discarded, MSG_DONTWAIT) > 0) {
        }
        return 0;
    }
    if (shutdown(fd, SHUT_WR) != 0) {
        // A reset that came in meanwhile is the better cause than "not connected".
        int pending = 0;
        socklen_t length = sizeof pending;
        const int error = errno;
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0
                   ? pending
                   : error;
    }
    const QDeadlineTimer deadline(g_closeWaitMs);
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
