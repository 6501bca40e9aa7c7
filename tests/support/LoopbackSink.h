#pragma once

#include <QByteArray>
#include <QList>
#include <mutex>
#include <thread>

// A receiver on 127.0.0.1 standing in for a network receipt printer: every connection it
// accepts is read and kept as one received stream; how the connection ends is the mode's.
class LoopbackSink
{
public:
    enum class Mode
    {
        // Reads to the sender's end, then closes normally, as a printer that printed.
        CloseWhenDone,
        // Resets each connection unread as soon as a print comes on it, like a printer that
        // goes away mid-print.
        DropAtOnce,
        // Reads the first few bytes, then resets: switched off in the middle of a voucher.
        ResetMidStream,
        // Reads to the sender's end, then resets instead of closing.
        ResetWhenDone,
        // Reads to the sender's end and keeps the connection open until the sink goes.
        StayOpen,
    };

    explicit LoopbackSink(Mode mode = Mode::CloseWhenDone);
    ~LoopbackSink();

    int port() const { return m_port; }
    // Waits until count streams have ended (or the timeout passes) and returns them all.
    // A stream has ended when the sink stopped reading it, whatever it did next.
    QList<QByteArray> waitForStreams(int count, int timeoutMs);
    // What every connection made so far received, once each has ended (or the wait's
    // deadline passed); for what a print that returned sent, or did not send.
    QList<QByteArray> streamsSoFar();

private:
    void run();

    int m_listener = -1;
    int m_port = 0;
    Mode m_mode;
    std::mutex m_mutex;
    QList<QByteArray> m_streams;
    QList<int> m_heldOpen;
    std::thread m_thread;
};

// A loopback port on which nothing listens.
int ClosedLoopbackPort();
// A socket listening on 127.0.0.1 at a port the system chose, set in port; -1 when none.
int ListenOnLoopback(int& port);
