#pragma once

#include "settings/SettingsKeys.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// One INI file per computer beside the executable. A read sees the file as it is at that
// moment, hand edits included, but the file is read and parsed again only when it changed
// (another stamp, or another path). Every write replaces the file at once.
// Writes raise AppError naming the file and the system's reason.
QString ConfigFileName();
QString ConfigSection(const QString& name);
bool ConfigKeyExists(const QString& key);
void ConfigWrite(const QString& key, const QString& value);
QString ConfigRead(const QString& key);

void SetConfigStr(const QString& key, const QString& value);
QString GetConfigStr(const QString& key, const QString& defaultValue);
void SetConfigInt(const QString& key, int value);
int GetConfigInt(const QString& key, int defaultValue);
void SetConfigBool(const QString& key, bool value);
// Sim/Não, 1/0, true/false and yes/no, in any case; empty gives defaultValue, and so does any
// other value, which is named once in the run in TakeSettingsWarnings.
bool GetConfigBool(const QString& key, bool defaultValue);
// A boolean as an operator writes it (see GetConfigBool); nothing for any other text.
std::optional<bool> BoolSettingValue(const QString& text);
// The messages about values a reader could not take, each once in the run; empties the list.
QStringList TakeSettingsWarnings();

// Empties the current section at the end of the program, as the start set it to "Config".
void ConfigFinalize();

// Typed access by key (SettingsKeys.h): the key's own default, or the caller's where it
// legitimately differs. Texts and booleans read as GetConfigStr and GetConfigBool do;
// integers as GetConfigInt, except that a saved choice (ZeroReads::AsValue) reads a stored
// 0 as 0. No range is checked here: ReadSettingInRange (SettingRanges.h) does that.
QString ReadSetting(const TextKey& key);
QString ReadSetting(const TextKey& key, const QString& defaultValue);
int ReadSetting(const IntKey& key);
int ReadSetting(const IntKey& key, int defaultValue);
bool ReadSetting(const BoolKey& key);
bool ReadSetting(const BoolKey& key, bool defaultValue);
void WriteSetting(const TextKey& key, const QString& value);
void WriteSetting(const IntKey& key, int value);
void WriteSetting(const BoolKey& key, bool value);
bool SettingExists(const SettingKey& key);

// How many times the settings file has been read and parsed in this process; reads of an
// unchanged file do not count. For tests and benchmarks.
quint64 ConfigFileLoads();

// Makes the reads of one operation, such as one voucher's print, one look at the settings
// file: while one lives, every read after the first takes the file as that first read found
// it, without the stat that each read otherwise makes. So the operation's settings are all of
// one version of the file; a hand edit shows at the next operation. A write ends the sharing:
// the read after it looks again. Scopes may nest.
class SettingsReadScope
{
public:
    SettingsReadScope();
    ~SettingsReadScope();
    SettingsReadScope(const SettingsReadScope&) = delete;
    SettingsReadScope& operator=(const SettingsReadScope&) = delete;
};
