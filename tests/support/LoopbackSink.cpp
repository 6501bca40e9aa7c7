#include "LoopbackSink.h"

#include "WaitFor.h"

#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Closing with a zero linger time sends a reset instead of an orderly end.
void Reset(int fd)
{
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
}

} // namespace

int ListenOnLoopback(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still zero, so bind lets the system pick a free one and
    // getsockname reads back which. On failure the caller's port is left as it was.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

LoopbackSink::LoopbackSink(Mode mode) : m_mode(mode)
{
    m_listener = ListenOnLoopback(m_port);
    m_thread = std::thread([this] { run(); });
}

LoopbackSink::~LoopbackSink()
{
    // Shutting the listener down makes the blocked accept4 fail, which ends run(). The descriptor
    // is closed only after the join, so the thread never calls accept4 on a number that has been
    // reused.
    shutdown(m_listener, SHUT_RDWR);
    m_thread.join();
    close(m_listener);
    for (int client : m_heldOpen)
        close(client);
}

void LoopbackSink::run()
{
    for (;;) {
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client == -1)
            return;
        if (m_mode == Mode::DropAtOnce) {
            // Once the print has begun to come, so that the sender has its connection.
            pollfd begun{client, POLLIN, 0};
            poll(&begun, 1, int(WaitDeadline.count()));
            Reset(client);
            continue;
        }
        QByteArray stream;
        char buffer[65536];
        ssize_t got;
        if (m_mode == Mode::ResetMidStream) {
            // A part of the voucher, the rest left unread.
            while (stream.size() < 8 && (got = read(client, buffer, 8 - stream.size())) > 0)
                stream.append(buffer, got);
        } else {
            while ((got = read(client, buffer, sizeof buffer)) > 0)
                stream.append(buffer, got);
        }
        std::lock_guard lock(m_mutex);
        if (m_mode == Mode::ResetMidStream || m_mode == Mode::ResetWhenDone)
            Reset(client);
        else if (m_mode == Mode::StayOpen)
            m_heldOpen.append(client);
        else
            close(client);
        m_streams.append(stream);
    }
}

QList<QByteArray> LoopbackSink::waitForStreams(int count, int timeoutMs)
{
    WaitFor(
        [&] {
            std::lock_guard lock(m_mutex);
            return m_streams.size() >= count;
        },
        std::chrono::milliseconds(timeoutMs));
    std::lock_guard lock(m_mutex);
    return m_streams;
}

QList<QByteArray> LoopbackSink::streamsSoFar()
{
    // One that drops every connection keeps no stream.
    if (m_mode == Mode::DropAtOnce)
        return {};
    // Connections are taken one at a time, in the order they came: once one made now has
    // ended, so has every one before it.
    const QByteArray mark = QByteArrayLiteral("<fim das conexoes>");
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(m_port));
    // The mark as the sink kept it, whole or in part.
    const auto marked = [&] {
        return !m_streams.isEmpty() && !m_streams.last().isEmpty() &&
               mark.startsWith(m_streams.last());
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        (void)!send(fd, mark.constData(), size_t(mark.size()), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);
        WaitFor([&] {
            std::lock_guard lock(m_mutex);
            return marked();
        });
    }
    close(fd);
    std::lock_guard lock(m_mutex);
    if (marked())
        m_streams.removeLast();
    return m_streams;
}

int ClosedLoopbackPort()
{
    int port = 0;
    const int fd = ListenOnLoopback(port);
    close(fd); // nothing listens there any more
    return port;
}
