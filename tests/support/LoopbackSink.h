#pragma once

#include <QByteArray>
#include <QList>
#include <mutex>
#include <thread>

// A receiver on 127.0.0.1 standing in for a network receipt printer: every connection it
// accepts is read to its end and kept as one received stream.
class LoopbackSink
{
public:
    // dropAtOnce: each connection is reset a moment after it is made, unread, like a
    // printer that goes away mid-print.
    explicit LoopbackSink(bool dropAtOnce = false);
    ~LoopbackSink();

    int port() const { return m_port; }
    // Waits until count streams have ended (or the timeout passes) and returns them all.
    QList<QByteArray> waitForStreams(int count, int timeoutMs);

private:
    void run();

    int m_listener = -1;
    int m_port = 0;
    bool m_dropAtOnce;
    std::mutex m_mutex;
    QList<QByteArray> m_streams;
    std::thread m_thread;
};

// A loopback port on which nothing listens.
int ClosedLoopbackPort();
