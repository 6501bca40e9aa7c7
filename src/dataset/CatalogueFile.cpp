#include "dataset/CatalogueFile.h"

#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "common/DataFileLink.h"
#include "common/FileDescriptor.h"
#include "common/SystemError.h"
#include "dataset/TProductPacketReader.h"
#include "dataset/TProductPacketWriter.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
constexpr qint64 MaxFileBytes = TProductPacketReader::MaxCatalogueBytes;

FileStamp StampOf(const struct stat& info)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    // Seconds and nanoseconds become one number: 5 s and 20 ns give 5000000020. Widening to qint64
    // comes first, so the product cannot overflow a narrower time type.
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

// O_NONBLOCK keeps a FIFO put in the catalogue's place from hanging the open. Another
// user's link in its place raises AppError.
int OpenForReading(const QString& path)
{
    return OpenDataFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

CatalogueFile ReadNow(const QString& path);

std::mutex g_aheadMutex;
QString g_aheadPath;
std::future<CatalogueFile> g_ahead;

} // namespace

FileStamp FileStamp::Of(const QString& path)
{
    // Whatever keeps the file from being opened, a foreign link included, is for the read
    // that an unknown stamp brings on to tell.
    if (!ForeignLinkError(path).isEmpty())
        return Unknown();
    const FileDescriptor fd(OpenForReading(path));
    struct stat info
    {};
    // A missing file is a known state: two such stamps compare equal, while an unknown one equals
    // nothing, not even itself.
    if (fd.Get() < 0)
        return errno == ENOENT ? FileStamp() : Unknown();
    if (::fstat(fd.Get(), &info) != 0)
        return Unknown();
    return StampOf(info);
}

void ReadCatalogueFileAhead(const QString& path)
{
    const std::lock_guard lock(g_aheadMutex);
    if (g_ahead.valid())
        return;
    try {
        g_ahead = std::async(std::launch::async, [path] { return ReadNow(path); });
        g_aheadPath = path;
    } catch (const std::system_error&) {
        // Without a thread the file is read when it is asked for.
    }
}

CatalogueFile ReadCatalogueFile(const QString& path)
{
    std::future<CatalogueFile> ahead;
    {
        const std::lock_guard lock(g_aheadMutex);
        if (g_ahead.valid() && g_aheadPath == path)
            ahead = std::move(g_ahead);
    }
    return ahead.valid() ? ahead.get() : ReadNow(path);
}

namespace {

CatalogueFile ReadNow(const QString& path)
{
    CatalogueFile file;
    const FileDescriptor fd(OpenForReading(path));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return file;
        throw AppError(QStringLiteral("Não foi possível abrir o arquivo de produtos \"%1\": %2")
                           .arg(path, SystemErrorText(errno)));
    }
    struct stat info
    {};
    if (::fstat(fd.Get(), &info) != 0)
        throw AppError(QStringLiteral("Não foi possível ler o arquivo de produtos \"%1\": %2")
                           .arg(path, SystemErrorText(errno)));
    if (!S_ISREG(info.st_mode))
        throw AppError(
            QStringLiteral("O arquivo de produtos \"%1\" não é um arquivo comum").arg(path));
    if (info.st_size > MaxFileBytes)
        throw AppError(QStringLiteral("O arquivo de produtos \"%1\" é grande demais (%2 bytes, "
                                      "no máximo %3)")
                           .arg(path)
                           .arg(qint64(info.st_size))
                           .arg(MaxFileBytes));

    const std::optional<QByteArray> bytes = ReadToEnd(fd.Get(), MaxFileBytes);
    if (!bytes && errno == EFBIG)
        throw AppError(QStringLiteral("O arquivo de produtos \"%1\" é grande demais").arg(path));
    if (!bytes)
        throw AppError(QStringLiteral("Não foi possível ler o arquivo de produtos \"%1\": %2")
                           .arg(path, SystemErrorText(errno)));
    file.records = TProductPacketReader::Read(*bytes, path);
    file.stamp = StampOf(info);
    return file;
}

} // namespace

void WriteCatalogueFile(const QString& path, const QVector<TProductRecord>& records,
                        const std::function<void()>& mayReplace)
{
    // Written as it is made: the bytes of a large catalogue are never held whole.
    WriteFileAtomically(
        path, [&](const ByteSink& sink) { TProductPacketWriter::WriteTo(records, sink); },
        mayReplace);
}
