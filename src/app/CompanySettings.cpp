#include "app/CompanySettings.h"

#include "common/AppError.h"
#include "payment/BrCode.h"
#include "payment/PaymentMoney.h"
#include "payment/PixKey.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

namespace {

const QString NothingSaved = QStringLiteral(" Nenhuma configuração foi gravada.");

// A key is saved only when a code can be made of it: found now, not by the cashier at the
// counter with a customer waiting.
void CheckPixAccount(const CompanySettings& settings)
{
    if (settings.chavePix.trimmed().isEmpty())
        return;
    const PixKeyCheck key = CheckPixKey(settings.chavePix);
    if (!key)
        throw AppError(QStringLiteral("A \"Chave PIX\" não foi aceita: ") + key.error +
                       NothingSaved);
    PixCharge probe{settings.chavePix, settings.recebedorPix, settings.cidadePix,
                    PaymentMoney::PerCent, QString()};
    try {
        BrCode::Payload(probe);
    } catch (const AppError& error) {
        throw AppError(error.message() + NothingSaved);
    }
}

void WriteIfChanged(const TextKey& key, const QString& value)
{
    if (ReadSetting(key) != value)
        WriteSetting(key, value);
}

void WriteIfChanged(const BoolKey& key, bool value)
{
    if (ReadSetting(key) != value)
        WriteSetting(key, value);
}

} // namespace

CompanySettings LoadCompanySettings()
{
    CompanySettings settings;
    settings.empresa = ReadSetting(SettingsKeys::Empresa);
    settings.columns48 = ReadSetting(SettingsKeys::NumCol, 0) == 48;
    settings.imprPreco = ReadSetting(SettingsKeys::ImprPreco);
    settings.chavePix = ReadSetting(SettingsKeys::ChavePix);
    settings.recebedorPix = ReadSetting(SettingsKeys::RecebedorPix);
    settings.cidadePix = ReadSetting(SettingsKeys::CidadePix);
    settings.comprovanteVenda = ReadSetting(SettingsKeys::ComprovanteVenda);
    settings.abrirGaveta = ReadSetting(SettingsKeys::AbrirGaveta);
    return settings;
}

void SaveCompanySettings(const CompanySettings& settings)
{
    CheckPixAccount(settings);
    SetConfigInt(SettingsKeys::NumCol, settings.columns48 ? 48 : 40);
    SetConfigStr(SettingsKeys::Empresa, settings.empresa);
    SetConfigBool(SettingsKeys::ImprPreco, settings.imprPreco);
    WriteIfChanged(SettingsKeys::ChavePix, settings.chavePix.trimmed());
    WriteIfChanged(SettingsKeys::RecebedorPix, settings.recebedorPix.trimmed());
    WriteIfChanged(SettingsKeys::CidadePix, settings.cidadePix.trimmed());
    WriteIfChanged(SettingsKeys::ComprovanteVenda, settings.comprovanteVenda);
    WriteIfChanged(SettingsKeys::AbrirGaveta, settings.abrirGaveta);
}

PixCharge ShopPixAccount()
{
    PixCharge charge;
    charge.key = ReadSetting(SettingsKeys::ChavePix);
    charge.receiverName = ReadSetting(SettingsKeys::RecebedorPix);
    charge.city = ReadSetting(SettingsKeys::CidadePix);
    return charge;
}
