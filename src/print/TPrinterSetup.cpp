/*
 * Fills the shared printer setup from the settings and settles the code page on first use. Load
 * reads the values into the fields and, when the settings lack the Visualizar key, writes the
 * group back. FixCodePage reads Port, so Port must be final before its first call.
 */
#include "print/TPrinterSetup.h"

#include "common/CodePage.h"
#include "print/TPrinterPort.h"
#include "settings/SettingRanges.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

void TPrinterSetup::Load()
{
    const int numCol = ReadSettingInRange(SettingsKeys::NumCol);
    Column = numCol;
    SeparateLines = ReadSetting(SettingsKeys::SepararLinhas);
    LineJump = ReadSettingInRange(SettingsKeys::PularLinhas);
    PartialCut = ReadSetting(SettingsKeys::CorteParcial);
    CutTotal = ReadSetting(SettingsKeys::CorteTotal);
    FontName = ReadSetting(SettingsKeys::NomeFonte);
    FontBold = ReadSetting(SettingsKeys::Negrito);
    FontSize = ReadSettingInRange(SettingsKeys::TamFonte);

    // This one key stands for the whole group: once it exists, Load writes nothing.
    if (ConfigKeyExists(SettingsKeys::Visualizar))
        return;
    SetConfigInt(SettingsKeys::NumCol, numCol);
    SetConfigBool(SettingsKeys::SepararLinhas, SeparateLines);
    SetConfigInt(SettingsKeys::PularLinhas, LineJump);
    SetConfigStr(SettingsKeys::CorteParcial, PartialCut);
    SetConfigStr(SettingsKeys::CorteTotal, CutTotal);
    SetConfigStr(SettingsKeys::NomeFonte, FontName);
    SetConfigBool(SettingsKeys::Negrito, FontBold);
    SetConfigInt(SettingsKeys::TamFonte, FontSize);
    SetConfigStr(SettingsKeys::Header1, QString());
    SetConfigStr(SettingsKeys::Header2, QString());
    SetConfigBool(SettingsKeys::Assinatura, false);
    // Written last because the test above looks for it: if an earlier write throws, the next Load
    // writes the group again.
    SetConfigBool(SettingsKeys::Visualizar, false);
}

int TPrinterSetup::FixCodePage()
{
    // A code page that is already set is kept, even if Port changes later.
    if (CodePage == 0)
        CodePage = Port == TPrinterPort::FileTxt() ? CP_WINDOWS1252 : CP_IBM860;
    return CodePage;
}
