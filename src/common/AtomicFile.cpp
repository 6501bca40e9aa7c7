#include "common/AtomicFile.h"

#include "common/DataFileLink.h"
#include "common/Seams.h"
#include "common/SystemError.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
std::function<bool(AtomicStep)> g_faultHook;
const bool g_seam = RegisterSeam([] { g_faultHook = nullptr; });
constexpr qsizetype ChunkSize = 64 * 1024;
constexpr off_t DiskStartBytes = 1024 * 1024;

bool Injected(AtomicStep step)
{
    return g_faultHook && g_faultHook(step);
}

// What keeps path from being replaced, in the system's words; empty when nothing does.
// QSaveFile words some refusals itself ("Existing file ... is not writable").
QString ReplaceObstacle(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    if (QFileInfo(path).isDir())
        return SystemErrorText(EISDIR);
    if (::access(file.constData(), W_OK) != 0 && errno != ENOENT)
        return SystemErrorText(errno);
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(dir.constData(), W_OK | X_OK) != 0)
        return SystemErrorText(errno);
    return QString();
}

// The cause of a failed QSaveFile step. Qt leaves some failures unworded (a refused link of
// its unnamed temporary file reads "Unknown error"); errno right after the call still
// holds the cause then.
QString FailureCause(const QString& path, const QSaveFile& file, int errorAfter)
{
    const QString obstacle = ReplaceObstacle(path);
    if (!obstacle.isEmpty())
        return obstacle;
    const QString reason = file.errorString();
    if (reason == QFile().errorString() && errorAfter != 0)
        return SystemErrorText(errorAfter);
    // Qt words the cause in the system's language; the same cause is said in Portuguese.
    if (errorAfter != 0 && reason == QString::fromLocal8Bit(std::strerror(errorAfter)))
        return SystemErrorText(errorAfter);
    return reason;
}

// Writes through the descriptor rather than QIODevice: a short write leaves QSaveFile
// with no error set ("Unknown error"), while errno holds the cause.
int WriteAll(int fd, const char* data, qsizetype length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        length -= written;
    }
    return 0;
}

// Writes the pieces of one file in order and starts the disk on each megabyte, so that the
// sync before the rename waits for the last part only. A hint: where the system cannot, the
// sync does it all. Returns 0 or the errno of the failed write.
class PieceWriter
{
public:
    explicit PieceWriter(int fd) : m_fd(fd) {}
    int Write(const char* data, qsizetype length)
    {
        if (const int error = WriteAll(m_fd, data, length))
            return error;
        m_written += length;
        if (m_written - m_handedToDisk >= DiskStartBytes) {
            ::sync_file_range(m_fd, m_handedToDisk, m_written - m_handedToDisk,
                              SYNC_FILE_RANGE_WRITE);
            m_handedToDisk = m_written;
        }
        return 0;
    }

private:
    int m_fd;
    off_t m_written = 0;
    off_t m_handedToDisk = 0;
};

// What an overlapped write writes itself before it hands the rest to a thread.
constexpr qsizetype OverlapFrom = 256 * 1024;

// Takes the pieces to a thread of its own, which writes them while the next ones are made:
// copying them into the system's cache and starting the disk cost about as much as making
// them. A few pieces wait at most, so a large file is never held whole.
class BackgroundWriter
{
public:
    // Throws std::system_error when no thread can be had.
    // Goes on where writer stopped.
    explicit BackgroundWriter(const PieceWriter& writer)
        : m_writer(writer), m_thread([this] { Run(); })
    {}
    ~BackgroundWriter() { Finish(); }
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // False once a write failed: the pieces after it are not written.
    bool Write(const char* data, qsizetype length)
    {
        std::unique_lock lock(m_mutex);
        m_taken.wait(lock, [this] { return m_pending.size() < MaxPending || m_error != 0; });
        if (m_error != 0)
            return false;
        std::string piece;
        if (!m_spare.empty()) {
            piece = std::move(m_spare.back());
            m_spare.pop_back();
        }
        lock.unlock();
        piece.assign(data, size_t(length));
        lock.lock();
        m_pending.push_back(std::move(piece));
        m_handed.notify_one();
        return true;
    }
    // Waits until every piece is written; returns 0 or the errno of the failed write.
    int Finish()
    {
        if (m_thread.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_done = true;
            }
            m_handed.notify_one();
            m_thread.join();
        }
        return m_error;
    }

private:
    static constexpr size_t MaxPending = 8;

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_handed.wait(lock, [this] { return m_done || !m_pending.empty(); });
            if (m_pending.empty())
                return;
            std::string piece = std::move(m_pending.front());
            m_pending.pop_front();
            lock.unlock();
            const int error = m_writer.Write(piece.data(), qsizetype(piece.size()));
            lock.lock();
            m_spare.push_back(std::move(piece));
            if (error != 0) {
                m_error = error;
                m_pending.clear();
            }
            m_taken.notify_one();
        }
    }

    PieceWriter m_writer;
    std::mutex m_mutex;
    std::condition_variable m_handed; // a piece or the end for the thread
    std::condition_variable m_taken;  // room for the next piece
    std::deque<std::string> m_pending;
    std::vector<std::string> m_spare;
    bool m_done = false;
    int m_error = 0;
    std::thread m_thread; // last: it starts on the members above
};

QString SyncDirectory(const QString& filePath)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return SystemErrorText(errno);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some shared-folder file systems cannot flush a directory at all; the rename is then
    // as safe as they make it, and calling it a failure would fail every write there.
    if (rc == 0 || error == EINVAL || error == EOPNOTSUPP)
        return QString();
    return SystemErrorText(error);
}

// What came of a replacement: nothing, or what failed, and whether the new file took the old
// one's place all the same.
struct Outcome
{
    Outcome() = default;
    Outcome(QString failure, bool newFileInPlace = false)
        : error(std::move(failure)), replaced(newFileInPlace)
    {}
    QString error;
    bool replaced = false;
};

// overlapped: the content is made while it is written, so a thread of its own writes each
// piece while the next is made.
Outcome Replace(const QString& path, const std::function<void(const ByteSink&)>& produce,
                const std::function<void()>& mayReplace, bool overlapped)
{
    // QSaveFile replaces the target of a link in path's place; only a trusted link may
    // lead it elsewhere. Its temporary file is created exclusively, never through a link.
    if (QString refused = ForeignLinkError(path); !refused.isEmpty())
        return refused;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (Injected(AtomicStep::Open))
        return QStringLiteral("Não foi possível abrir %1 para gravação: falha simulada").arg(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno;
        return QStringLiteral("Não foi possível abrir %1 para gravação: %2")
            .arg(path, FailureCause(path, file, error));
    }

    QString writeError;
    PieceWriter direct(file.handle());
    std::optional<BackgroundWriter> background;
    // A small file is written before a thread would have started.
    qsizetype beforeOverlap = overlapped ? OverlapFrom : -1;
    produce([&](const char* bytes, qsizetype length) {
        if (!writeError.isEmpty())
            return false;
        if (Injected(AtomicStep::Write))
            writeError = QStringLiteral("falha simulada");
        else if (background)
            return background->Write(bytes, length);
        else if (const int error = direct.Write(bytes, length))
            writeError = SystemErrorText(error);
        else if (beforeOverlap >= 0 && (beforeOverlap -= length) < 0) {
            try {
                background.emplace(direct);
            } catch (const std::system_error&) {
                // Without a thread the pieces are written as they come, only slower.
            }
        }
        return writeError.isEmpty();
    });
    // Every byte is on its way to the file, or the reason why not is known, before the file
    // is looked at again.
    if (background) {
        if (const int error = background->Finish(); error != 0 && writeError.isEmpty())
            writeError = SystemErrorText(error);
    }
    if (!writeError.isEmpty()) {
        file.cancelWriting();
        return QStringLiteral("Não foi possível gravar %1: %2").arg(path, writeError);
    }

    // QSaveFile ignores a failed sync, and only a synced file may replace the old one.
    QString syncError;
    if (Injected(AtomicStep::Sync))
        syncError = QStringLiteral("falha simulada");
    else if (::fsync(file.handle()) != 0)
        syncError = SystemErrorText(errno);
    if (!syncError.isEmpty()) {
        file.cancelWriting();
        return QStringLiteral("Não foi possível gravar %1 no disco: %2").arg(path, syncError);
    }
    if (mayReplace) {
        try {
            mayReplace();
        } catch (...) {
            file.cancelWriting();
            throw;
        }
    }
    if (Injected(AtomicStep::Commit)) {
        file.cancelWriting();
        return QStringLiteral("Não foi possível substituir %1: falha simulada").arg(path);
    }
    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        return QStringLiteral("Não foi possível substituir %1: %2")
            .arg(path, FailureCause(path, file, error));
    }

    // The new content is in place; only its survival of a power cut is in doubt.
    const QString dirError =
        Injected(AtomicStep::SyncFolder) ? QStringLiteral("falha simulada") : SyncDirectory(path);
    if (!dirError.isEmpty())
        return {QStringLiteral("%1 foi substituído, mas a pasta não pôde ser gravada no disco: %2")
                    .arg(path, dirError),
                true};
    return {};
}

void Raise(const Outcome& outcome)
{
    if (outcome.replaced)
        throw FileNotSynced(outcome.error);
    if (!outcome.error.isEmpty())
        throw AppError(outcome.error);
}
} // namespace

void WriteFileAtomically(const QString& path, const QByteArray& data,
                         const std::function<void()>& mayReplace)
{
    // The content is whole already: a thread would have nothing to make meanwhile.
    Raise(Replace(
        path,
        [&data](const ByteSink& sink) {
            for (qsizetype offset = 0; offset < data.size(); offset += ChunkSize) {
                if (!sink(data.constData() + offset, qMin(ChunkSize, data.size() - offset)))
                    return;
            }
        },
        mayReplace, false));
}

void WriteFileAtomically(const QString& path, const std::function<void(const ByteSink&)>& produce,
                         const std::function<void()>& mayReplace)
{
    Raise(Replace(path, produce, mayReplace, true));
}

void SetAtomicFaultHook(std::function<bool(AtomicStep)> hook)
{
    g_faultHook = std::move(hook);
}
