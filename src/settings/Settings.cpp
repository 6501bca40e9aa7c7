#include "settings/Settings.h"

#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "common/TextUtils.h"
#include "settings/IniText.h"
#include "settings/SettingsSnapshot.h"

#include <QDir>
#include <optional>

namespace {

QString g_section = QStringLiteral("Config");

SettingsSnapshot& Snapshot()
{
    static SettingsSnapshot snapshot;
    return snapshot;
}

std::optional<QString> CurrentValue(const QString& key)
{
    return Snapshot().Value(ConfigSection(QString()), key);
}

QString UnableToWrite(const QString& path)
{
    return QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path));
}

} // namespace

QString ConfigFileName()
{
    return Snapshot().Locate().file;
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
    return CurrentValue(key).has_value();
}

QString ConfigRead(const QString& key)
{
    return CurrentValue(key).value_or(QString());
}

void ConfigWrite(const QString& key, const QString& value)
{
    const SettingsLocation where = Snapshot().Locate();
    const QString& path = where.file;
    if (const QString link = SettingsSnapshot::ForeignLink(where); !link.isEmpty())
        throw AppError(UnableToWrite(path) + u'\n' + link);
    std::optional<IniText> ini = Snapshot().Lines(where);
    if (!ini)
        throw AppError(UnableToWrite(path) +
                       QStringLiteral("\nO arquivo existe, mas não pôde ser lido inteiro; "
                                      "foi mantido como estava."));
    ini->setValue(ConfigSection(QString()), key, value);
    try {
        WriteFileAtomically(path, ini->bytes());
    } catch (const AppError& error) {
        Snapshot().Forget();
        throw AppError(UnableToWrite(path) + u'\n' + error.message());
    }
    Snapshot().Forget();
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

QString ReadSetting(const TextKey& key)
{
    return GetConfigStr(key.Name(), key.textDefault.toString());
}

QString ReadSetting(const TextKey& key, const QString& defaultValue)
{
    return GetConfigStr(key.Name(), defaultValue);
}

int ReadSetting(const IntKey& key)
{
    return ReadSetting(key, key.numberDefault);
}

int ReadSetting(const IntKey& key, int defaultValue)
{
    if (key.zero == ZeroReads::AsDefault)
        return GetConfigInt(key.Name(), defaultValue);
    bool ok = false;
    const int value = ConfigRead(key.Name()).trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool ReadSetting(const BoolKey& key)
{
    return GetConfigBool(key.Name(), key.numberDefault != 0);
}

bool ReadSetting(const BoolKey& key, bool defaultValue)
{
    return GetConfigBool(key.Name(), defaultValue);
}

void WriteSetting(const TextKey& key, const QString& value)
{
    SetConfigStr(key.Name(), value);
}

void WriteSetting(const IntKey& key, int value)
{
    SetConfigInt(key.Name(), value);
}

void WriteSetting(const BoolKey& key, bool value)
{
    SetConfigBool(key.Name(), value);
}

bool SettingExists(const SettingKey& key)
{
    return ConfigKeyExists(key.Name());
}

quint64 ConfigFileLoads()
{
    return Snapshot().Loads();
}

SettingsReadScope::SettingsReadScope()
{
    Snapshot().BeginScope();
}

SettingsReadScope::~SettingsReadScope()
{
    Snapshot().EndScope();
}
