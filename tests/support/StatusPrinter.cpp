#include "StatusPrinter.h"

#include "LoopbackSink.h"
#include "WaitFor.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kDle = 0x10;
constexpr char kEot = 0x04;
// Bytes of a print a jamming printer still takes before it stops reading.
constexpr qsizetype kTakenBeforeJam = 8;
// A slow printer's tick, and the bytes its serial line lets in before the printer stops it.
constexpr int kTickMs = 10;
constexpr qsizetype kSerialBuffer = 16;
// Written to the serial line behind a print, to know when all of it has come.
const QByteArray kLineMark = QByteArrayLiteral("<fim da linha>");

// The answer to DLE EOT n: the fixed bits 0x12 and those the printer's state sets.
char Answer(StatusPrinter::Mode mode, int n)
{
    using Mode = StatusPrinter::Mode;
    unsigned char printer = 0x12, cause = 0x12, error = 0x12, paper = 0x12;
    switch (mode) {
    case Mode::Ready:
    case Mode::Silent:
    case Mode::StopsMidPrint:
    case Mode::SilentAfterPrint:
    case Mode::ResetsMidPrint:
        break;
    case Mode::NearEnd:
        paper |= 0x0c;
        break;
    case Mode::PaperEnd:
        printer |= 0x08;
        cause |= 0x20;
        paper |= 0x60;
        break;
    case Mode::CoverOpen:
        printer |= 0x08;
        cause |= 0x04;
        break;
    case Mode::Offline:
        printer |= 0x08;
        cause |= 0x08;
        break;
    case Mode::Error:
        printer |= 0x08;
        cause |= 0x40;
        error |= 0x08;
        break;
    }
    const unsigned char answers[] = {printer, cause, error, paper};
    return char(answers[n - 1]);
}

} // namespace

// What the thread knows of one connection, or of the serial line's master end. It is moved from
// list to list in run() and does not close its descriptor itself, so dropping a Peer leaves the
// descriptor to whoever took it over.
struct StatusPrinter::Peer
{
    explicit Peer(int descriptor) : fd(descriptor) {}

    int fd;
    QByteArray stream;
    // How much of a request "DLE EOT n" the last bytes were: 0, 1 or 2 bytes.
    int matched = 0;
    // Requests that got an answer; StopsMidPrint jams only after the third.
    int answered = 0;
    // Bytes of the stream that belong to complete requests. The stream's size less this is what
    // came of the print. Only serve() keeps it up to date.
    int requestBytes = 0;
    // A slow printer's receive buffer: bytes seen (answered when they were requests) and not
    // yet taken. On the network they are still in the socket, peeked at.
    QByteArray waiting;
    // How many bytes at the head of the socket's queue scan() has already seen, so that none is
    // answered twice.
    qsizetype peeked = 0;
    QElapsedTimer clock;
    // The time on the clock, in milliseconds, up to which the rate has been used.
    qint64 takenSince = 0;
};

StatusPrinter::StatusPrinter(Mode mode, Line line, int bytesPerSecond)
    : m_line(line), m_rate(bytesPerSecond), m_mode(mode)
{
    // Without the pipe the thread could not be stopped, so none is started and the address stays
    // empty.
    if (pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    if (line == Line::Network) {
        int port = 0;
        m_listener = ListenOnLoopback(port);
        // The smallest receive buffer the system allows: what the printer has not taken
        // stays in the sender's queue.
        const int smallest = 1;
        // Set on the listener because accepted sockets inherit it, so the small buffer holds from
        // the first byte. The system raises the 1 to its own minimum.
        if (m_rate > 0 && m_listener != -1)
            setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
        if (m_listener != -1)
            m_address = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    } else {
        // The printer works on the master end and the sender opens the other by name, which is
        // possible only after unlockpt.
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master != -1 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) {
            // Held open so that the line stays up between the prints' opens and closes.
            m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (m_slave != -1)
                m_address = QString::fromLocal8Bit(ptsname(m_master));
        }
    }
    m_thread = std::thread([this] { run(); });
}

StatusPrinter::~StatusPrinter()
{
    // At full speed the poll has no timeout, so a byte in the pipe is needed to wake it. The
    // thread is joined before the descriptors it uses are closed.
    if (m_wake[1] != -1) {
        const char stop = 0;
        (void)!write(m_wake[1], &stop, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listener, m_slave, m_master, m_wake[0], m_wake[1]})
        if (fd != -1)
            close(fd);
    for (int fd : m_heldOpen)
        close(fd);
}

void StatusPrinter::run()
{
    std::vector<Peer> peers;
    if (m_master != -1) {
        peers.emplace_back(m_master);
        peers.back().clock.start();
        // Nothing passes until the printer has room for it.
        if (m_rate > 0)
            tcflow(m_slave, TCOOFF);
    }
    for (;;) {
        std::vector<pollfd> waiting{{m_wake[0], POLLIN, 0}};
        if (m_listener != -1)
            waiting.push_back({m_listener, POLLIN, 0});
        const size_t first = waiting.size();
        // A slow printer looks at its peers at every tick; what it leaves unread would wake
        // the poll at once.
        if (m_rate == 0)
            for (const Peer& peer : peers)
                waiting.push_back({peer.fd, POLLIN, 0});
        if (poll(waiting.data(), waiting.size(), m_rate > 0 ? kTickMs : -1) == -1) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waiting[0].revents) {
            char command = 0;
            if (read(m_wake[0], &command, 1) != 1 || command != 'o')
                return;
            // Switched off: nothing listens at the address any more.
            std::lock_guard lock(m_mutex);
            close(m_listener);
            m_listener = -1;
            m_switchedOff.notify_all();
            continue;
        }
        std::vector<Peer> still;
        for (size_t i = 0; i < peers.size(); ++i)
            if (m_rate > 0 ? pace(peers[i]) : !waiting[first + i].revents || serve(peers[i]))
                still.push_back(std::move(peers[i]));
        peers = std::move(still);
        if (m_listener != -1 && (waiting[1].revents & POLLIN)) {
            // Counted open before it leaves the listener's queue: seen from outside, it is
            // always in one or the other.
            m_open = int(peers.size()) + 1;
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client != -1) {
                peers.emplace_back(client);
                peers.back().clock.start();
            }
        }
        if (m_listener != -1)
            m_open = int(peers.size());
    }
}

bool StatusPrinter::serve(Peer& peer)
{
    char buffer[4096];
    const ssize_t got = read(peer.fd, buffer, sizeof buffer);
    if (got == -1 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (got <= 0) {
        if (m_line == Line::Serial)
            return false;
        close(peer.fd);
        std::lock_guard lock(m_mutex);
        m_streams.append(peer.stream);
        return false;
    }
    const Mode mode = m_mode;
    for (ssize_t i = 0; i < got; ++i) {
        const char byte = buffer[i];
        if (mode == Mode::ResetsMidPrint && m_line == Line::Network && peer.matched == 0 &&
            byte != kDle) {
            // A close with nothing left to linger on sends the reset.
            const linger reset{1, 0};
            setsockopt(peer.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(peer.fd);
            std::lock_guard lock(m_mutex);
            m_streams.append(peer.stream);
            return false;
        }
        if (mode == Mode::StopsMidPrint && peer.answered >= 3 &&
            peer.stream.size() - peer.requestBytes >= kTakenBeforeJam) {
            // The rest is left unread, the connection open, until the printer goes.
            if (m_line == Line::Network) {
                std::lock_guard lock(m_mutex);
                m_heldOpen.append(peer.fd);
                m_streams.append(peer.stream);
            }
            return false;
        }
        peer.stream.append(byte);
        if (m_line == Line::Serial) {
            std::lock_guard lock(m_mutex);
            m_serialBytes.append(byte);
        }
        if (peer.matched == 2 && byte >= 1 && byte <= 4) {
            peer.matched = 0;
            peer.requestBytes += 3;
            ++m_requests;
            const bool printed = peer.stream.size() > peer.requestBytes;
            if (mode == Mode::Silent || (mode == Mode::StopsMidPrint && peer.answered >= 3) ||
                (mode == Mode::SilentAfterPrint && printed))
                continue;
            const char answer = Answer(mode, byte);
            ++peer.answered;
            if (m_line == Line::Network)
                send(peer.fd, &answer, 1, MSG_NOSIGNAL);
            else
                (void)!write(peer.fd, &answer, 1);
            continue;
        }
        if (byte == kDle)
            peer.matched = 1;
        else if (peer.matched == 1 && byte == kEot)
            peer.matched = 2;
        else
            peer.matched = 0;
    }
    return true;
}

// Matches requests as serve() does but keeps no bytes: a request is answered when it is seen,
// while take() may record it many ticks later.
void StatusPrinter::scan(Peer& peer, char byte, Mode mode)
{
    if (peer.matched == 2 && byte >= 1 && byte <= 4) {
        peer.matched = 0;
        ++m_requests;
        if (mode == Mode::Silent)
            return;
        const char answer = Answer(mode, byte);
        ++peer.answered;
        if (m_line == Line::Network)
            send(peer.fd, &answer, 1, MSG_NOSIGNAL);
        else
            (void)!write(peer.fd, &answer, 1);
        return;
    }
    if (byte == kDle)
        peer.matched = 1;
    else if (peer.matched == 1 && byte == kEot)
        peer.matched = 2;
    else
        peer.matched = 0;
}

void StatusPrinter::take(Peer& peer, const char* bytes, qsizetype size)
{
    peer.stream.append(bytes, size);
    if (m_line == Line::Serial) {
        std::lock_guard lock(m_mutex);
        m_serialBytes.append(bytes, size);
    }
}

void StatusPrinter::ended(Peer& peer)
{
    // Closed before the stream is filed, so a waiter that sees the stream finds the connection
    // already closed.
    close(peer.fd);
    std::lock_guard lock(m_mutex);
    m_streams.append(peer.stream);
}

bool StatusPrinter::pace(Peer& peer)
{
    const Mode mode = m_mode;
    std::vector<char> buffer(1 << 16);
    if (m_line == Line::Network) {
        // Peeking leaves the bytes in the socket, where they go on filling the small buffer and
        // hold the sender back. The result counts from the head of the queue, and it is 0 only
        // when the sender has closed and everything was taken.
        const ssize_t seen = recv(peer.fd, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
        if (seen == 0 || (seen == -1 && errno != EAGAIN && errno != EINTR)) {
            ended(peer);
            return false;
        }
        if (seen > 0) {
            // Only the new bytes are scanned. With 40 seen before and 10 taken since, peeked is
            // 30; if 35 are there now, indexes 30 to 34 are new.
            for (qsizetype i = peer.peeked; i < seen; ++i)
                scan(peer, buffer[size_t(i)], mode);
            peer.peeked = seen;
        }
    } else {
        int available = 0;
        // The master end is in blocking mode, so it is read only when bytes are known to be there,
        // and for no more than those.
        if (ioctl(peer.fd, FIONREAD, &available) == 0 && available > 0) {
            const ssize_t got =
                read(peer.fd, buffer.data(), std::min<size_t>(available, buffer.size()));
            for (ssize_t i = 0; i < got; ++i) {
                scan(peer, buffer[size_t(i)], mode);
                // A terminal cannot be peeked at, so the bytes are read out and wait here until
                // the rate lets them be taken.
                peer.waiting.append(buffer[size_t(i)]);
            }
        }
    }
    // The bytes the rate allows since the last one taken; an idle printer saves up nothing.
    const qsizetype unread = m_line == Line::Network ? peer.peeked : peer.waiting.size();
    const qint64 now = peer.clock.elapsed();
    // At 960 bytes a second a tick of 10 ms allows 9 bytes (9.6 rounded down).
    qsizetype allowed = qsizetype((now - peer.takenSince) * m_rate / 1000);
    if (unread == 0)
        peer.takenSince = now;
    allowed = std::min(allowed, unread);
    if (allowed > 0) {
        // Moves on by the time the taken bytes cost, not to now: 9 bytes at 960 a second cost 9
        // ms, and the tenth is left for the next tick.
        peer.takenSince += qint64(allowed) * 1000 / m_rate;
        if (m_line == Line::Network) {
            const ssize_t got = recv(peer.fd, buffer.data(), size_t(allowed), MSG_DONTWAIT);
            if (got > 0) {
                take(peer, buffer.data(), got);
                // Taken bytes leave the head of the queue, so the count of scanned ones shrinks
                // with them.
                peer.peeked -= got;
            }
        } else {
            take(peer, peer.waiting.constData(), allowed);
            peer.waiting.remove(0, allowed);
        }
    }
    // Stopping the slave's output keeps the sender's further bytes on its side. From 16 waiting
    // bytes on the line is stopped; below that it runs again.
    if (m_line == Line::Serial)
        tcflow(m_slave, peer.waiting.size() >= kSerialBuffer ? TCOOFF : TCOON);
    return true;
}

void StatusPrinter::switchOff()
{
    const char command = 'o';
    if (write(m_wake[1], &command, 1) != 1)
        return;
    std::unique_lock lock(m_mutex);
    m_switchedOff.wait_for(lock, std::chrono::seconds(10), [this] { return m_listener == -1; });
}

QList<QByteArray> StatusPrinter::waitForStreams(int count, int timeoutMs)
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

QList<QByteArray> StatusPrinter::streamsSoFar()
{
    WaitFor([this] {
        pollfd queued{m_listener, POLLIN, 0};
        const bool connecting = poll(&queued, 1, 0) > 0;
        return !connecting && m_open == 0;
    });
    std::lock_guard lock(m_mutex);
    return m_streams;
}

QByteArray StatusPrinter::waitForBytes(qsizetype size, int timeoutMs)
{
    const auto bytes = [this] {
        std::lock_guard lock(m_mutex);
        return m_serialBytes;
    };
    WaitFor([&] { return bytes().size() >= size; }, std::chrono::milliseconds(timeoutMs));
    // Anything still on its way was written before a mark written now, and the line keeps
    // its order: once the mark came, so has the rest.
    (void)!write(m_slave, kLineMark.data(), size_t(kLineMark.size()));
    WaitFor([&] { return bytes().contains(kLineMark); }, std::chrono::milliseconds(timeoutMs));
    std::lock_guard lock(m_mutex);
    m_serialBytes.replace(kLineMark, QByteArray());
    return m_serialBytes;
}

QByteArray WithoutStatusRequests(const QByteArray& stream)
{
    QByteArray printed;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        // Only a whole request is left out; one cut off at the end, or with a last byte outside 1
        // to 4, is kept as print. "A", DLE, EOT, 1, "B" gives "AB": i moves by 2 here and by 1 in
        // the loop.
        if (i + 2 < stream.size() && stream[i] == kDle && stream[i + 1] == kEot &&
            stream[i + 2] >= 1 && stream[i + 2] <= 4) {
            i += 2;
            continue;
        }
        printed.append(stream[i]);
    }
    return printed;
}
