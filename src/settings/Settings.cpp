#include "settings/Settings.h"

#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/AtomicFile.h"
#include "common/DataFileLink.h"
#include "common/TextUtils.h"
#include "settings/IniText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString g_section = QStringLiteral("Config");

// A settings file is a few hundred bytes; a larger one is not one of ours, and reading it
// at every call would stall the program.
constexpr qint64 MaxFileSize = 1024 * 1024;

// A symbolic link of another user in place of the settings file, or of its Config folder,
// is never followed: reads give the defaults and a write names the link.
QString ForeignLinkOnTheWay(const QString& path)
{
    QString error = ForeignLinkError(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (error.isEmpty() && QFileInfo(folder).fileName() == QLatin1String("Config"))
        error = ForeignLinkError(folder);
    return error;
}

// The settings file's lines, empty for a missing file. Nothing when the file is there
// but cannot be read whole (no rights, an I/O error, too large, not a plain file, another
// user's link): reads then give the defaults, and a write must not replace what it never saw.
std::optional<IniText> LoadIni(const QString& path)
{
    if (!ForeignLinkOnTheWay(path).isEmpty())
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::optional(IniText(QString()))
                                                   : std::nullopt;
    if (!S_ISREG(info.st_mode) || info.st_size > MaxFileSize)
        return std::nullopt;

    // Checked again on the open file, which may have been replaced since; a link planted
    // meanwhile is not followed.
    int fd = -1;
    try {
        fd = OpenDataFile(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } catch (const AppError&) {
        return std::nullopt;
    }
    if (fd < 0)
        return std::nullopt;
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MaxFileSize;
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    // To the end of the file, which may have grown meanwhile, but never past the limit.
    char chunk[64 * 1024];
    while (whole) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            whole = errno == EINTR;
            continue;
        }
        bytes.append(chunk, n);
        whole = bytes.size() <= MaxFileSize;
    }
    ::close(fd);
    if (!whole)
        return std::nullopt;
    return IniText::fromBytes(bytes);
}

QString UnableToWrite(const QString& path)
{
    return QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path));
}

} // namespace

QString ConfigFileName()
{
    const QString base = AppPath();
    const QString name = ComputerNameCapitalized() + QStringLiteral(".ini");
    if (QFileInfo(base + QStringLiteral("Config")).isDir())
        return base + QStringLiteral("Config/") + name;
    return base + name;
}

QString ConfigSection(const QString& name)
{
    if (!name.isEmpty())
        g_section = name;
    return g_section;
}

void ConfigFinalize()
{
    g_section.clear();
}

bool ConfigKeyExists(const QString& key)
{
    const std::optional<IniText> ini = LoadIni(ConfigFileName());
    return ini && ini->value(ConfigSection(QString()), key).has_value();
}

QString ConfigRead(const QString& key)
{
    const std::optional<IniText> ini = LoadIni(ConfigFileName());
    return ini ? ini->value(ConfigSection(QString()), key).value_or(QString()) : QString();
}

void ConfigWrite(const QString& key, const QString& value)
{
    const QString path = ConfigFileName();
    if (const QString link = ForeignLinkOnTheWay(path); !link.isEmpty())
        throw AppError(UnableToWrite(path) + u'\n' + link);
    std::optional<IniText> ini = LoadIni(path);
    if (!ini)
        throw AppError(UnableToWrite(path) +
                       QStringLiteral("\nO arquivo existe, mas não pôde ser lido inteiro; "
                                      "foi mantido como estava."));
    ini->setValue(ConfigSection(QString()), key, value);
    const QString error = WriteFileAtomically(path, ini->bytes());
    if (!error.isEmpty())
        throw AppError(UnableToWrite(path) + u'\n' + error);
}

void SetConfigStr(const QString& key, const QString& value)
{
    ConfigWrite(key, value);
}

QString GetConfigStr(const QString& key, const QString& defaultValue)
{
    const QString value = ConfigRead(key);
    return value.isEmpty() ? defaultValue : value;
}

void SetConfigInt(const QString& key, int value)
{
    ConfigWrite(key, QString::number(value));
}

int GetConfigInt(const QString& key, int defaultValue)
{
    bool ok = false;
    const int value = ConfigRead(key).toInt(&ok, 10);
    return ok && value != 0 ? value : defaultValue;
}

void SetConfigBool(const QString& key, bool value)
{
    ConfigWrite(key, BoolToSimNao(value));
}

bool GetConfigBool(const QString& key, bool defaultValue)
{
    return SimNaoToBool(ConfigRead(key)) ? true : defaultValue;
}
