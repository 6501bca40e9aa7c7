#include "common/AtomicFile.h"

#include "common/DataFileLink.h"
#include "common/Seams.h"
#include "common/SystemError.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
} // namespace

AtomicWrite ReplaceFileAtomically(const QString& path, const QByteArray& data,
                                  const std::function<QString()>& mayReplace)
{
    return ReplaceFileAtomically(
        path,
        [&data](const ByteSink& sink) {
            for (qsizetype offset = 0; offset < data.size(); offset += ChunkSize) {
                if (!sink(data.constData() + offset, qMin(ChunkSize, data.size() - offset)))
                    return;
            }
        },
        mayReplace);
}

AtomicWrite ReplaceFileAtomically(const QString& path,
                                  const std::function<void(const ByteSink&)>& produce,
                                  const std::function<QString()>& mayReplace)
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
    off_t written = 0, handedToDisk = 0;
    produce([&](const char* bytes, qsizetype length) {
        if (!writeError.isEmpty())
            return false;
        if (Injected(AtomicStep::Write))
            writeError = QStringLiteral("falha simulada");
        else if (const int error = WriteAll(file.handle(), bytes, length))
            writeError = SystemErrorText(error);
        written += length;
        // The disk starts on what is written while the rest is made, and the sync below
        // waits for the last part only. A hint: where the system cannot, the sync does it all.
        if (written - handedToDisk >= DiskStartBytes) {
            ::sync_file_range(file.handle(), handedToDisk, written - handedToDisk,
                              SYNC_FILE_RANGE_WRITE);
            handedToDisk = written;
        }
        return writeError.isEmpty();
    });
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
        if (QString refused = mayReplace(); !refused.isEmpty()) {
            file.cancelWriting();
            return refused;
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

QString WriteFileAtomically(const QString& path, const QByteArray& data,
                            const std::function<QString()>& mayReplace)
{
    return ReplaceFileAtomically(path, data, mayReplace).error;
}

void SetAtomicFaultHook(std::function<bool(AtomicStep)> hook)
{
    g_faultHook = std::move(hook);
}
