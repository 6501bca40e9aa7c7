#include "settings/SettingsKeys.h"

#include "TempAppDir.h"
#include "common/AppError.h"
#include "settings/SettingRanges.h"
#include "settings/Settings.h"

#include <QSet>
#include <gtest/gtest.h>
#include <variant>

namespace {

using Value = std::variant<QString, int, bool>;

// What a typed read of key gives, whatever its type.
Value Read(const SettingKey& key)
{
    // The type tag decides the downcast, so it must agree with the key's real class; a wrong tag
    // would make the cast undefined behaviour. A new type needs a case here, or its keys would
    // read as an empty QString.
    switch (key.type) {
    case SettingType::Text:
        return ReadSetting(static_cast<const TextKey&>(key));
    case SettingType::Integer:
        return ReadSetting(static_cast<const IntKey&>(key));
    case SettingType::Boolean:
        return ReadSetting(static_cast<const BoolKey&>(key));
    }
    return {};
}

// Also keeps the types apart: an empty text shows as two quotes, the number 0 as 0 and a false
// boolean as false, so a reader returning the wrong type fails the comparison.
std::string Shown(const Value& value)
{
    if (const QString* text = std::get_if<QString>(&value))
        return '"' + text->toStdString() + '"';
    if (const int* number = std::get_if<int>(&value))
        return std::to_string(*number);
    // Only bool is left at this point; a further type in Value would make std::get throw here.
    return std::get<bool>(value) ? "true" : "false";
}

class SettingsKeysTest : public ::testing::Test
{
protected:
    void Store(const QString& key, const QByteArray& value)
    {
        dir.write("Caixa01.ini", "[Config]\r\n" + key.toLatin1() + '=' + value + "\r\n");
    }

    TempAppDir dir;
};

// The defaults the company page, the destination dialog and the driver have always read
// with; a key moved to the table must keep its own.
TEST_F(SettingsKeysTest, EveryKeyReadsItsDefaultFromAMissingFile)
{
    const struct
    {
        const SettingKey& key;
        Value expected;
    } cases[] = {
        {SettingsKeys::Empresa, QStringLiteral("QUORVEL'S Software")},
        {SettingsKeys::NumCol, 40},
        {SettingsKeys::ImprPreco, false},
        {SettingsKeys::PrnDescricao, QString()},
        {SettingsKeys::PrnImpressora, 0},
        {SettingsKeys::PrnTipo, 2},
        {SettingsKeys::PrnPorta, QString()},
        {SettingsKeys::SepararLinhas, true},
        {SettingsKeys::PularLinhas, 7},
        {SettingsKeys::CorteParcial, QStringLiteral("#27,#109")},
        {SettingsKeys::CorteTotal, QStringLiteral("#27,#119")},
        {SettingsKeys::NomeFonte, QStringLiteral("Consolas")},
        {SettingsKeys::Negrito, false},
        {SettingsKeys::TamFonte, 8},
        {SettingsKeys::Header1, QString()},
        {SettingsKeys::Header2, QString()},
        {SettingsKeys::Assinatura, true},
        {SettingsKeys::Visualizar, false},
        {SettingsKeys::PrnStatus, true},
        {SettingsKeys::CodigoFicha, false},
        {SettingsKeys::RelDescricao, QString()},
        {SettingsKeys::RelImpressora, 0},
        {SettingsKeys::RelTipo, 2},
        {SettingsKeys::RelPorta, QString()},
        {SettingsKeys::JanelaPrincipal, QString()},
        {SettingsKeys::JanelaMaximizada, false},
        {SettingsKeys::ChavePix, QString()},
        {SettingsKeys::RecebedorPix, QString()},
        {SettingsKeys::CidadePix, QString()},
        {SettingsKeys::ComprovanteVenda, false},
        {SettingsKeys::AbrirGaveta, false},
    };
    ASSERT_EQ(std::size(cases), SettingsKeys::All.size()) << "a key without a case here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.Name().toStdString());
        EXPECT_EQ(Shown(Read(c.key)), Shown(c.expected));
    }
}

TEST_F(SettingsKeysTest, EachKeyIsListedOnceWithADefaultInsideItsRange)
{
    // Names are compared in lower case, so two keys differing only in case count as one listed
    // twice.
    QSet<QString> names;
    for (const SettingKey* key : SettingsKeys::All) {
        SCOPED_TRACE(key->Name().toStdString());
        EXPECT_FALSE(names.contains(key->Name().toLower())) << "listed twice";
        names.insert(key->Name().toLower());
        // The bounds are inclusive: PrnTipo's default 2 sits exactly on its upper limit. Keys
        // without a range are skipped, as their limits mean nothing.
        if (key->HasRange()) {
            EXPECT_LE(key->min, key->numberDefault);
            EXPECT_GE(key->max, key->numberDefault);
        }
    }
}

TEST_F(SettingsKeysTest, TypedReadersFollowTheKeysOwnRule)
{
    const struct
    {
        const SettingKey& key;
        QByteArray stored;
        Value expected;
    } cases[] = {
        // Sizes and counts: 0 and anything not a number give the default.
        {SettingsKeys::NumCol, "48", 48},
        {SettingsKeys::NumCol, "0", 40},
        {SettingsKeys::NumCol, "abc", 40},
        {SettingsKeys::PularLinhas, "-1", -1},
        // Saved choices: 0 is the first choice.
        {SettingsKeys::PrnTipo, "0", 0},
        {SettingsKeys::PrnTipo, "1", 1},
        {SettingsKeys::PrnTipo, "", 2},
        {SettingsKeys::PrnTipo, "x", 2},
        {SettingsKeys::PrnImpressora, "\" 3 \"", 3},
        {SettingsKeys::PrnImpressora, "-1", -1},
        // Booleans as an operator writes them; anything else gives the key's default.
        {SettingsKeys::Assinatura, "N\xE3o", false},
        {SettingsKeys::Assinatura, "talvez", true},
        {SettingsKeys::Negrito, "sim", true},
        {SettingsKeys::Negrito, "1", true},
        {SettingsKeys::Empresa, "", QStringLiteral("QUORVEL'S Software")},
        {SettingsKeys::Empresa, "  Padaria  ", QStringLiteral("Padaria")},
        {SettingsKeys::PrnPorta, "COM1", QStringLiteral("COM1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.Name().toStdString() + '=' + c.stored.toStdString());
        Store(c.key.Name(), c.stored);
        EXPECT_EQ(Shown(Read(c.key)), Shown(c.expected));
    }
}

// The company page reads NumCol with 0, so that only a stored 48 selects "48 Colunas".
TEST_F(SettingsKeysTest, ACallersOwnDefaultReplacesTheKeys)
{
    const struct
    {
        QByteArray stored;
        int withZero;
    } cases[] = {{"48", 48}, {"40", 40}, {"0", 0}, {"", 0}, {"abc", 0}};
    // With the key's own default, a missing value and a stored 40 would both read as 40; passing 0
    // tells them apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Store("NumCol", c.stored);
        EXPECT_EQ(ReadSetting(SettingsKeys::NumCol, 0), c.withZero);
    }
    Store("Assinatura", "N\xE3o");
    // The same stored text reads as true with the key's own default, so the false passed here is
    // what lets the file decide.
    EXPECT_FALSE(ReadSetting(SettingsKeys::Assinatura, false));
    Store("Empresa", "");
    EXPECT_EQ(ReadSetting(SettingsKeys::Empresa, QStringLiteral("Outra")), "Outra");
}

TEST_F(SettingsKeysTest, TypedWritesStoreWhatTheTypedReadersRead)
{
    // The order of these writes matters, since new keys are added in turn and the whole file is
    // compared below.
    WriteSetting(SettingsKeys::NumCol, 48);
    WriteSetting(SettingsKeys::Negrito, false);
    WriteSetting(SettingsKeys::ImprPreco, true);
    WriteSetting(SettingsKeys::Empresa, QStringLiteral("Padaria São João"));
    EXPECT_EQ(dir.read("Caixa01.ini"), "[Config]\r\nNumCol=48\r\nNegrito=N\xE3o\r\n"
                                       "ImprPreco=Sim\r\nEmpresa=Padaria S\xE3o Jo\xE3o\r\n");
    EXPECT_EQ(ReadSetting(SettingsKeys::NumCol), 48);
    // False is also Negrito's default, so the file comparison above is what proves the write;
    // ImprPreco, whose default is false, proves reading back.
    EXPECT_FALSE(ReadSetting(SettingsKeys::Negrito));
    EXPECT_TRUE(ReadSetting(SettingsKeys::ImprPreco));
    EXPECT_EQ(ReadSetting(SettingsKeys::Empresa), QStringLiteral("Padaria São João"));
    // A key stored as false still exists; Visualizar was never written.
    EXPECT_TRUE(SettingExists(SettingsKeys::Negrito));
    EXPECT_FALSE(SettingExists(SettingsKeys::Visualizar));
}

// The range check follows the key's own rule for 0 and its own default.
TEST_F(SettingsKeysTest, RangeCheckedReadsUseTheKeysRuleAndDefault)
{
    // NumCol takes 0 as absent and gives 40, while PrnTipo keeps 0 as a real choice within its
    // range.
    const struct
    {
        const IntKey& key;
        QByteArray stored;
        std::string expected; // the value, or "out" for an error naming the key
    } cases[] = {
        {SettingsKeys::NumCol, "0", "40"},       {SettingsKeys::NumCol, "", "40"},
        {SettingsKeys::NumCol, "255", "255"},    {SettingsKeys::NumCol, "256", "out"},
        {SettingsKeys::PrnTipo, "0", "0"},       {SettingsKeys::PrnTipo, "", "2"},
        {SettingsKeys::PrnTipo, "3", "out"},     {SettingsKeys::PrnImpressora, "-2", "out"},
        {SettingsKeys::PularLinhas, "-1", "-1"}, {SettingsKeys::TamFonte, "73", "out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.Name().toStdString() + '=' + c.stored.toStdString());
        Store(c.key.Name(), c.stored);
        try {
            // A number never equals "out", so a read that should have raised an error fails here;
            // an unexpected error fails in the handler.
            EXPECT_EQ(std::to_string(ReadSettingInRange(c.key)), c.expected);
        } catch (const AppError& e) {
            EXPECT_EQ(c.expected, "out");
            EXPECT_TRUE(e.message().startsWith("A configuração " + c.key.Name() + '='))
                << e.message().toStdString();
        }
    }
    Store("NumCol", "0");
    // The 0 returned lies below NumCol's minimum of 1: a caller's default comes back without a
    // range check.
    EXPECT_EQ(ReadSettingInRange(SettingsKeys::NumCol, 0), 0);
}

} // namespace
