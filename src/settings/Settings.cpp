#include "settings/Settings.h"

#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "common/Seams.h"
#include "common/TextUtils.h"
#include "settings/IniText.h"
#include "settings/SettingsSnapshot.h"

#include <QDir>
#include <QSet>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// Shared by reads and writes alike: changing it redirects each later call, whichever caller makes
// it.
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
    return QStringLiteral("Não foi possível gravar as configurações em %1")
        .arg(QDir::toNativeSeparators(path));
}

// A print thread reads settings too.
std::mutex g_warningsMutex;
QStringList g_warnings;
QSet<QString> g_warned; // key and value, each said once in the run
// A run is one test, for the tests.
const bool g_seam = RegisterSeam([] {
    const std::lock_guard lock(g_warningsMutex);
    g_warnings.clear();
    g_warned.clear();
});

void WarnUnreadable(const QString& key, const QString& value, bool used)
{
    const std::lock_guard lock(g_warningsMutex);
    if (g_warned.contains(key + u'=' + value))
        return;
    g_warned.insert(key + u'=' + value);
    g_warnings << QStringLiteral("A configuração %1=%2 do arquivo %3 não é Sim nem Não; vale %4 "
                                 "até ser corrigida.")
                      .arg(key, value, QDir::toNativeSeparators(ConfigFileName()),
                           BoolToSimNao(used));
}

} // namespace

QString ConfigFileName()
{
    return Snapshot().Locate().file;
}

// An empty name only asks for the current section, so this function cannot clear it;
// ConfigFinalize does that.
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

// A key with an empty value still exists, though GetConfigStr would give its default. False also
// when the file cannot be read.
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
    // Text that is no number, or one too large for an int, falls back silently, as 0 does.
    return ok && value != 0 ? value : defaultValue;
}

void SetConfigBool(const QString& key, bool value)
{
    ConfigWrite(key, BoolToSimNao(value));
}

std::optional<bool> BoolSettingValue(const QString& text)
{
    static const QStringList yes{QStringLiteral("sim"), QStringLiteral("1"), QStringLiteral("true"),
                                 QStringLiteral("yes")};
    // "Não" saved by an editor that writes UTF-8 reads as "NÃ£o" from the ANSI file.
    static const QStringList no{QStringLiteral("não"),   QStringLiteral("nao"),
                                QStringLiteral("nã£o"),  QStringLiteral("0"),
                                QStringLiteral("false"), QStringLiteral("no")};
    const QString word = text.trimmed();
    if (yes.contains(word, Qt::CaseInsensitive))
        return true;
    if (no.contains(word, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

bool GetConfigBool(const QString& key, bool defaultValue)
{
    const QString text = ConfigRead(key);
    if (text.trimmed().isEmpty())
        return defaultValue;
    if (const std::optional<bool> value = BoolSettingValue(text))
        return *value;
    WarnUnreadable(key, text.trimmed(), defaultValue);
    return defaultValue;
}

QStringList TakeSettingsWarnings()
{
    const std::lock_guard lock(g_warningsMutex);
    return std::exchange(g_warnings, {});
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
    // Here 0 survives: PrnTipo=0 gives 0, where GetConfigInt would give the default 2.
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
    // The scope count belongs to the shared snapshot, so a scope opened here also covers reads
    // made by other functions and threads while it lives.
    Snapshot().BeginScope();
}

SettingsReadScope::~SettingsReadScope()
{
    Snapshot().EndScope();
}
