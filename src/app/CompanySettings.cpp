/*
 * Moves the company page's three settings between the settings store and a CompanySettings.
 */
#include "app/CompanySettings.h"

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

CompanySettings LoadCompanySettings()
{
    CompanySettings settings;
    settings.empresa = ReadSetting(SettingsKeys::Empresa);
    // Only 48 selects the wide page; a missing value reads as 0 and means 40 columns, which the
    // next save writes out.
    settings.columns48 = ReadSetting(SettingsKeys::NumCol, 0) == 48;
    settings.imprPreco = ReadSetting(SettingsKeys::ImprPreco);
    return settings;
}

void SaveCompanySettings(const CompanySettings& settings)
{
    SetConfigInt(SettingsKeys::NumCol, settings.columns48 ? 48 : 40);
    SetConfigStr(SettingsKeys::Empresa, settings.empresa);
    SetConfigBool(SettingsKeys::ImprPreco, settings.imprPreco);
}
