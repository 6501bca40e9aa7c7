#include "common/AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
std::function<bool(AtomicStep)> g_faultHook;
constexpr qsizetype ChunkSize = 64 * 1024;

bool Injected(AtomicStep step) { return g_faultHook && g_faultHook(step); }

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString SyncDirectory(const QString& filePath)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return SystemError(errno);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    return rc == 0 ? QString() : SystemError(error);
}
} // namespace

QString WriteFileAtomically(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (Injected(AtomicStep::Open))
        return QStringLiteral("cannot open %1: injected fault").arg(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot open %1: %2").arg(path, file.errorString());

    for (qsizetype offset = 0; offset < data.size(); offset += ChunkSize) {
        const qsizetype length = qMin(ChunkSize, data.size() - offset);
        if (Injected(AtomicStep::Write)) {
            file.cancelWriting();
            return QStringLiteral("cannot write %1: injected fault").arg(path);
        }
        if (file.write(data.constData() + offset, length) != length) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return QStringLiteral("cannot write %1: %2").arg(path, reason);
        }
    }

    // QSaveFile ignores a failed sync, and only a synced file may replace the old one.
    QString syncError;
    if (Injected(AtomicStep::Sync))
        syncError = QStringLiteral("injected fault");
    else if (!file.flush())
        syncError = file.errorString();
    else if (::fsync(file.handle()) != 0)
        syncError = SystemError(errno);
    if (!syncError.isEmpty()) {
        file.cancelWriting();
        return QStringLiteral("cannot write %1 to disk: %2").arg(path, syncError);
    }
    if (Injected(AtomicStep::Commit)) {
        file.cancelWriting();
        return QStringLiteral("cannot replace %1: injected fault").arg(path);
    }
    if (!file.commit())
        return QStringLiteral("cannot replace %1: %2").arg(path, file.errorString());

    // The new content is in place; only its survival of a power cut is in doubt.
    const QString dirError = SyncDirectory(path);
    if (!dirError.isEmpty())
        return QStringLiteral("%1 was replaced, but its directory could not be flushed to disk: %2")
            .arg(path, dirError);
    return QString();
}

void SetAtomicFaultHook(std::function<bool(AtomicStep)> hook) { g_faultHook = std::move(hook); }
