#pragma once

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <thread>

// A network receipt printer on 127.0.0.1 that answers each status request (DLE EOT n) the
// moment it reads it, one byte per send as a real printer's firmware does, with the sending
// stack's defaults (Nagle's algorithm on). Connections are served one after the other.
class AnsweringPrinter
{
public:
    AnsweringPrinter();
    ~AnsweringPrinter();
    AnsweringPrinter(const AnsweringPrinter&) = delete;
    AnsweringPrinter& operator=(const AnsweringPrinter&) = delete;

    int port() const { return m_port; }
    // Connections served and status requests answered so far.
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }
    // The bytes of the last connection that ended, requests included.
    QByteArray lastStream() const;

private:
    void run();
    void serve(int client);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_requests{0};
    mutable std::mutex m_mutex;
    QByteArray m_lastStream;
    std::thread m_thread;
};
