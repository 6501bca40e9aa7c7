#include "dataset/VoucherKey.h"

#include "common/AppError.h"
#include "common/DataFileLink.h"
#include "common/FileDescriptor.h"
#include "common/SystemError.h"
#include "dataset/CatalogueLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int KeyBytes = 32;
// Hex digits and a line end: a file an administrator can copy and compare.
constexpr qint64 FileBytes = 2 * KeyBytes + 1;
// The stations' users share the folder's group; nobody else may read the key.
constexpr mode_t KeyMode = 0660;

struct Read
{
    int error = 0;      // errno of the open or the read
    bool empty = false; // a file made by a station that stopped before writing it
    std::optional<QByteArray> key;
};

Read ReadKey(const QString& path)
{
    Read result;
    const FileDescriptor fd(OpenDataFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        result.error = errno;
        return result;
    }
    struct stat info
    {};
    if (::fstat(fd.Get(), &info) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = EINVAL;
        return result;
    }
    const std::optional<QByteArray> bytes = ReadToEnd(fd.Get(), FileBytes + 2);
    if (!bytes) {
        result.error = errno;
        return result;
    }
    result.empty = bytes->isEmpty();
    const QByteArray text = bytes->trimmed();
    const QByteArray key = QByteArray::fromHex(text);
    if (text.size() == 2 * KeyBytes && key.size() == KeyBytes && key.toHex() == text.toLower())
        result.key = key;
    return result;
}

[[noreturn]] void Fail(const QString& path, int error)
{
    throw AppError(QStringLiteral("Não foi possível usar a chave das fichas %1: %2")
                       .arg(QDir::toNativeSeparators(path), SystemErrorText(error)));
}

QByteArray Write(const QString& path, bool exists)
{
    const QByteArray name = QFile::encodeName(path);
    // A new file is made where nothing is, never through a link; an empty one is the cut-short
    // making of another station, under the same lock as this.
    FileDescriptor fd(exists
                          ? OpenDataFile(path, O_WRONLY | O_CLOEXEC)
                          : ::open(name.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, KeyMode));
    if (!fd.Valid())
        Fail(path, errno);
    if (!exists)
        ::fchmod(fd.Get(), KeyMode); // whatever the umask
    QByteArray key(KeyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()),
                                          KeyBytes / sizeof(quint32));
    const QByteArray text = key.toHex() + '\n';
    if (::pwrite(fd.Get(), text.constData(), size_t(text.size()), 0) != text.size() ||
        ::fdatasync(fd.Get()) != 0)
        Fail(path, errno ? errno : EIO);
    if (const int error = fd.Close())
        Fail(path, error);
    const FileDescriptor dir(::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid())
        ::fsync(dir.Get()); // a folder a share cannot flush is as safe as it makes it
    return key;
}
} // namespace

namespace VoucherKey {

QString FileFor(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("ChaveFichas.dat"));
}

QByteArray Load(const QString& catalogueFile)
{
    const QString path = FileFor(QFileInfo(catalogueFile).absolutePath());
    Read found = ReadKey(path);
    if (found.key)
        return *found.key;
    if (found.error != 0 && found.error != ENOENT)
        Fail(path, found.error);
    // Made once, by one station: the others wait for the lock and then read it.
    const CatalogueLock lock(catalogueFile);
    found = ReadKey(path);
    if (found.key)
        return *found.key;
    if (found.error == ENOENT)
        return Write(path, false);
    if (found.error != 0)
        Fail(path, found.error);
    if (found.empty)
        return Write(path, true);
    throw AppError(QStringLiteral("O arquivo %1 não contém uma chave das fichas válida. "
                                  "Restaure-o de uma cópia de segurança: sem ele nenhuma ficha "
                                  "impressa com código pode ser recebida.")
                       .arg(QDir::toNativeSeparators(path)));
}

} // namespace VoucherKey
