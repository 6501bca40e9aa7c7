#include "AnsweringPrinter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kDle = 0x10;
constexpr char kEot = 0x04;
// Online, with paper: only the fixed bits of every answer.
constexpr char kReady = 0x12;

} // namespace

AnsweringPrinter::AnsweringPrinter()
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(m_listener, 8) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

AnsweringPrinter::~AnsweringPrinter()
{
    // Wakes the accept, which then fails and ends the thread.
    shutdown(m_listener, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    close(m_listener);
}

QByteArray AnsweringPrinter::lastStream() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastStream;
}

void AnsweringPrinter::run()
{
    for (;;) {
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client == -1)
            return;
        serve(client);
        close(client);
        ++m_connections;
    }
}

void AnsweringPrinter::serve(int client)
{
    QByteArray stream;
    int matched = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(client, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char byte = buffer[i];
            stream.append(byte);
            if (matched == 2 && byte >= 1 && byte <= 4) {
                matched = 0;
                ++m_requests;
                send(client, &kReady, 1, MSG_NOSIGNAL);
            } else if (byte == kDle) {
                matched = 1;
            } else {
                matched = matched == 1 && byte == kEot ? 2 : 0;
            }
        }
    }
    const std::lock_guard lock(m_mutex);
    m_lastStream = stream;
}
