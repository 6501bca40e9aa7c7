#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A receipt printer that answers the real-time status requests (DLE EOT 1, 2, 3 and 4) as it
// reads them, the way a real one does, whatever bytes of a print come before or after. It sits
// at a loopback network address, or at the far end of a pseudo-terminal standing in for a
// serial line. Everything it reads, requests included, is kept.
class StatusPrinter
{
public:
    enum class Mode
    {
        // Online, with paper.
        Ready,
        // Online; the roll's sensor says the paper is near its end.
        NearEnd,
        // Stopped: no paper.
        PaperEnd,
        CoverOpen,
        // Offline for the feed button, nothing else wrong.
        Offline,
        // Offline with an error (a cutter jam).
        Error,
        // Reads everything and answers nothing: a printer that speaks no status.
        Silent,
        // Answers the first three requests, then stops reading a few bytes into the print and
        // answers nothing more: jammed mid-voucher.
        StopsMidPrint,
        // Answers on each connection until a print has come on it, then keeps silent on it:
        // the print is taken whole and never confirmed.
        SilentAfterPrint,
        // Answers the requests before a print, then resets the connection at its first byte:
        // switched off or restarted mid-voucher.
        ResetsMidPrint,
    };
    enum class Line
    {
        Network,
        Serial,
    };

    // bytesPerSecond above 0 makes a slow printer: it takes the bytes of a print at that rate
    // through a small receive buffer, so that the sender's queue holds the rest (a socket's
    // send queue; on the serial line the line is held stopped, as a printer's flow control
    // does), and it answers a status request as soon as the request reaches its buffer, as a
    // real-time command. Ready and Silent only.
    explicit StatusPrinter(Mode mode, Line line = Line::Network, int bytesPerSecond = 0);
    ~StatusPrinter();
    StatusPrinter(const StatusPrinter&) = delete;
    StatusPrinter& operator=(const StatusPrinter&) = delete;

    // tcp://127.0.0.1:PORT, or the serial line's device; empty when it could not be set up.
    QString address() const { return m_address; }
    // What it answers from now on.
    void setMode(Mode mode) { m_mode = mode; }
    // Network: switched off, it refuses every connection from when this returns.
    void switchOff();
    // Status requests read so far, in all.
    int requests() const { return m_requests; }
    // Network: waits until count connections have ended (or the timeout passes) and returns
    // what each received. A connection has ended when the printer stopped reading it.
    QList<QByteArray> waitForStreams(int count, int timeoutMs);
    // Network: what every connection made so far received, once each has ended (or the
    // wait's deadline passed); for what a print that returned sent, or did not send.
    QList<QByteArray> streamsSoFar();
    // Serial: waits until at least size bytes came (or the timeout passes), then for any
    // excess already on the line, and returns them all.
    QByteArray waitForBytes(qsizetype size, int timeoutMs);

private:
    struct Peer;
    void run();
    // False when the peer's stream has ended.
    bool serve(Peer& peer);
    // serve for a slow printer, at every tick.
    bool pace(Peer& peer);
    // Follows the request bytes; answers a complete request.
    void scan(Peer& peer, char byte, Mode mode);
    // Keeps bytes the printer has taken.
    void take(Peer& peer, const char* bytes, qsizetype size);
    // The stream of a peer whose connection ended.
    void ended(Peer& peer);

    Line m_line;
    int m_rate = 0;
    std::atomic<Mode> m_mode;
    std::atomic<int> m_requests{0};
    // Network connections taken and not ended, or being taken.
    std::atomic<int> m_open{0};
    QString m_address;
    int m_listener = -1;
    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    QList<QByteArray> m_streams;
    QByteArray m_serialBytes;
    QList<int> m_heldOpen;
    std::condition_variable m_switchedOff;
    std::thread m_thread;
};

// A stream as the printer puts it on paper: without the status requests.
QByteArray WithoutStatusRequests(const QByteArray& stream);
