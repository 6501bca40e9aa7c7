#include "settings/Settings.h"

#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/AtomicFile.h"
#include "common/CodePage.h"
#include "common/TextUtils.h"
#include "settings/IniText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString g_section = QStringLiteral("Config");

IniText LoadIni(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return IniText(QString());
    return IniText(CodePageToWide(file.readAll(), CP_ANSI));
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

void ConfigFinalize() { g_section.clear(); }

bool ConfigKeyExists(const QString& key)
{
    return LoadIni(ConfigFileName()).value(ConfigSection(QString()), key).has_value();
}

QString ConfigRead(const QString& key)
{
    return LoadIni(ConfigFileName()).value(ConfigSection(QString()), key).value_or(QString());
}

void ConfigWrite(const QString& key, const QString& value)
{
    const QString path = ConfigFileName();
    IniText ini = LoadIni(path);
    ini.setValue(ConfigSection(QString()), key, value);
    if (!WriteFileAtomically(path, WideToCodePage(ini.text(), CP_ANSI)).isEmpty())
        throw AppError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}

void SetConfigStr(const QString& key, const QString& value) { ConfigWrite(key, value); }

QString GetConfigStr(const QString& key, const QString& defaultValue)
{
    const QString value = ConfigRead(key);
    return value.isEmpty() ? defaultValue : value;
}

void SetConfigInt(const QString& key, int value) { ConfigWrite(key, QString::number(value)); }

int GetConfigInt(const QString& key, int defaultValue)
{
    bool ok = false;
    const int value = ConfigRead(key).toInt(&ok, 10);
    return ok && value != 0 ? value : defaultValue;
}

void SetConfigBool(const QString& key, bool value) { ConfigWrite(key, BoolToSimNao(value)); }

bool GetConfigBool(const QString& key, bool defaultValue)
{
    return SimNaoToBool(ConfigRead(key)) ? true : defaultValue;
}
