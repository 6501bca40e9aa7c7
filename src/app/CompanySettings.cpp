#include "app/CompanySettings.h"

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

CompanySettings LoadCompanySettings()
{
    CompanySettings settings;
    settings.empresa = GetConfigStr(SettingsKeys::Empresa, DefaultEmpresa);
    settings.columns48 = GetConfigInt(SettingsKeys::NumCol, 0) == 48;
    settings.imprPreco = GetConfigBool(SettingsKeys::ImprPreco, false);
    return settings;
}

void SaveCompanySettings(const CompanySettings& settings)
{
    SetConfigInt(SettingsKeys::NumCol, settings.columns48 ? 48 : 40);
    SetConfigStr(SettingsKeys::Empresa, settings.empresa);
    SetConfigBool(SettingsKeys::ImprPreco, settings.imprPreco);
}
