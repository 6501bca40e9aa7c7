/*
 * Works out the folder of the program's files and the computer's name, each from its override when
 * one is set and from the build's rule or the system otherwise. The overrides are globals without
 * a lock, and the registered seam function clears them. Nothing is cached, so a changed override
 * counts from the next call.
 */
#include "common/AppInfo.h"

#include "common/Seams.h"
#include "common/TextUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace {
QString g_appPathOverride;
QString g_computerNameOverride;
// Kept apart from the text so that an empty name that is not null still counts as an override.
bool g_computerNameOverridden = false;
const bool g_seam = RegisterSeam([] {
    g_appPathOverride = QString();
    g_computerNameOverride = QString();
    g_computerNameOverridden = false;
});

QString ExecutableDirectory()
{
    // QCoreApplication knows the path only once it exists; /proc serves before that.
    QString exe = QCoreApplication::instance()
                      ? QCoreApplication::applicationFilePath()
                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(exe).absolutePath();
}

QString HostName()
{
    // One byte longer than the length passed and zeroed, so the name ends in a zero even if
    // gethostname cuts it without one.
    char name[257] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name);
}
} // namespace

DataFolderRule BuiltDataFolderRule()
{
#ifdef FICHAS_PACKAGED
    return DataFolderRule::OperatorDataHome;
#else
    return DataFolderRule::BesideProgram;
#endif
}

QString DefaultDataFolder(DataFolderRule rule)
{
    if (rule == DataFolderRule::BesideProgram)
        return ExecutableDirectory();
    // The generic location, not the application's, so that the folder is "fichas" whatever
    // organisation or application name Qt was given, and is known before Qt starts.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/fichas");
}

QString AppPath()
{
    QString dir =
        g_appPathOverride.isNull() ? DefaultDataFolder(BuiltDataFolderRule()) : g_appPathOverride;
    // "/srv/dados" becomes "/srv/dados/", so callers can append a file name directly.
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString ComputerNameCapitalized()
{
    const QString name = g_computerNameOverridden ? g_computerNameOverride : HostName();
    if (name.isEmpty())
        return QString();
    // "CAIXA-01" gives "Caixa-01".
    return AsciiUpper(name.left(1)) + AsciiLower(name.mid(1));
}

void SetAppPathOverride(const QString& path)
{
    g_appPathOverride = path;
}

void SetComputerNameOverride(const QString& name)
{
    g_computerNameOverridden = !name.isNull();
    g_computerNameOverride = name;
}
