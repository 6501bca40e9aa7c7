#pragma once

#include "settings/SettingsKeys.h"

#include <QList>
#include <QString>

// The numbers a hand-edited settings file may set, each with the range the program works
// in (SettingsKeys.h); a number outside it would make a print pad or feed without end, so
// it is refused with the key and the file named instead of being used.
struct SettingRange
{
    QString key;
    int min;
    int max;
};

// Every numeric key of SettingsKeys with its range.
const QList<SettingRange>& SettingRanges();

// GetConfigInt for a key of the table: empty, 0 or not a number gives defaultValue. A number
// outside the key's range, also one too large for an int, raises AppError naming the key,
// the number, the range and the settings file.
int GetConfigIntInRange(const QString& key, int defaultValue);
// ReadSetting for a numeric key, with the check GetConfigIntInRange makes: the key's own
// default, or the caller's.
int ReadSettingInRange(const IntKey& key);
int ReadSettingInRange(const IntKey& key, int defaultValue);
// Raises, as GetConfigIntInRange would, for the first key of the table that holds a number
// outside its range.
void CheckSettingRanges();
