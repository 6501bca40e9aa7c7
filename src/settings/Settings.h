#pragma once

#include <QString>

// One INI file per computer beside the executable; every call opens it, does one read or
// write and closes it, so nothing is cached. Writes raise AppError("Unable to write to <path>").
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
bool GetConfigBool(const QString& key, bool defaultValue);

// Empties the current section at the end of the program, as the start set it to "Config".
void ConfigFinalize();
