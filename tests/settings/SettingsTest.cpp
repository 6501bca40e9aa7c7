#include "settings/Settings.h"

#include "TempAppDir.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/AtomicFile.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    TempAppDir dir;
};

TEST_F(SettingsTest, FileIsNamedAfterTheComputerAndMovesIntoConfig)
{
    EXPECT_EQ(ConfigFileName(), dir.file("Caixa01.ini"));
    SetConfigStr("Empresa", "Antes");
    ASSERT_TRUE(QDir(dir.path()).mkdir("Config"));
    EXPECT_EQ(ConfigFileName(), dir.file("Config/Caixa01.ini"));
    EXPECT_EQ(ConfigRead("Empresa"), "");
    SetConfigStr("Empresa", "Depois");
    EXPECT_EQ(dir.read("Caixa01.ini"), "[Config]\r\nEmpresa=Antes\r\n");
    EXPECT_EQ(dir.read("Config/Caixa01.ini"), "[Config]\r\nEmpresa=Depois\r\n");
}

TEST_F(SettingsTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt)
{
    EXPECT_EQ(GetConfigStr("Empresa", "QUORVEL'S Software"), "QUORVEL'S Software");
    EXPECT_FALSE(ConfigKeyExists("Visualizar"));
    SetConfigBool("Visualizar", false);
    EXPECT_TRUE(ConfigKeyExists("visualizar"));
    EXPECT_EQ(dir.read("Caixa01.ini"), "[Config]\r\nVisualizar=N\xE3o\r\n");
    // A boolean cannot be switched off by the file when its default is true.
    EXPECT_TRUE(GetConfigBool("Visualizar", true));
    EXPECT_FALSE(GetConfigBool("Visualizar", false));
}

TEST_F(SettingsTest, TypedReadersFallBackToTheirDefault)
{
    const struct
    {
        QByteArray stored;
        int asInt;    // read with default 40
        bool asBool;  // read with default false
    } cases[] = {
        {"48", 48, false},
        {"-7", -7, false},
        {"0", 40, false},
        {"abc", 40, false},
        {"2147483647", 2147483647, false},
        {"2147483648", 40, false},
        {"-2147483649", 40, false},
        {"", 40, false},
        {"sim", 40, true},
        {"Sim", 40, true},
        {"SIM", 40, true},
        {"N\xE3o", 40, false},
        {"Nao", 40, false},
        {"true", 40, false},
        {"1", 1, false},
    };
    for (const auto& c : cases) {
        dir.write("Caixa01.ini", "[Config]\r\nK=" + c.stored + "\r\n");
        EXPECT_EQ(GetConfigInt("K", 40), c.asInt) << c.stored.constData();
        EXPECT_EQ(GetConfigBool("K", false), c.asBool) << c.stored.constData();
    }
}

TEST_F(SettingsTest, ValuesAreTrimmedAndUnquoted)
{
    dir.write("Caixa01.ini", "[CONFIG]\r\n"
                             "NomeFonte =  Consolas  \r\n"
                             "Aspas=\"  entre aspas  \"\r\n"
                             "Simples='x'\r\n"
                             "Misturadas=\"x'\r\n"
                             "Vazia=\r\n"
                             "Longa=" + QByteArray(3000, 'y') + "\r\n");
    EXPECT_EQ(ConfigRead("nomefonte"), "Consolas");
    EXPECT_EQ(ConfigRead("Aspas"), "  entre aspas  ");
    EXPECT_EQ(ConfigRead("Simples"), "x");
    EXPECT_EQ(ConfigRead("Misturadas"), "\"x'");
    EXPECT_TRUE(ConfigKeyExists("Vazia"));
    EXPECT_EQ(ConfigRead("Longa"), QString(2047, u'y'));
}

TEST_F(SettingsTest, HandEditedFileSurvivesWrites)
{
    const QByteArray before = "; ajustes da loja\n"
                              "[Outra]\n"
                              "Empresa=Nao e esta\n"
                              "\n"
                              "[config]\n"
                              "# comentario\n"
                              "Empresa=Velha\n"
                              "NumCol=40\n"
                              "\n"
                              "[Fim]\n"
                              "x=1\n";
    dir.write("Caixa01.ini", before);
    SetConfigStr("empresa", QStringLiteral("Padaria São João"));
    SetConfigInt("TamFonte", 9);
    EXPECT_EQ(dir.read("Caixa01.ini"), "; ajustes da loja\n"
                                       "[Outra]\n"
                                       "Empresa=Nao e esta\n"
                                       "\n"
                                       "[config]\n"
                                       "# comentario\n"
                                       "Empresa=Padaria S\xE3o Jo\xE3o\n"
                                       "NumCol=40\n"
                                       "TamFonte=9\n"
                                       "\n"
                                       "[Fim]\n"
                                       "x=1\n");
    EXPECT_EQ(GetConfigStr("Empresa", ""), QStringLiteral("Padaria São João"));
}

TEST_F(SettingsTest, MissingSectionIsAppended)
{
    dir.write("Caixa01.ini", "[Outra]\r\na=1\r\n");
    SetConfigInt("NumCol", 48);
    EXPECT_EQ(dir.read("Caixa01.ini"), "[Outra]\r\na=1\r\n[Config]\r\nNumCol=48\r\n");
    EXPECT_EQ(GetConfigInt("NumCol", 40), 48);
}

TEST_F(SettingsTest, FailedWriteRaisesAndKeepsTheOldFile)
{
    dir.write("Caixa01.ini", "[Config]\r\nEmpresa=Velha\r\n");
    SetAtomicFaultHook([](AtomicStep step) { return step == AtomicStep::Commit; });
    try {
        SetConfigStr("Empresa", "Nova");
        ADD_FAILURE() << "no error raised";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Unable to write to " + dir.file("Caixa01.ini"));
    }
    SetAtomicFaultHook(nullptr);
    EXPECT_EQ(dir.read("Caixa01.ini"), "[Config]\r\nEmpresa=Velha\r\n");
}

TEST_F(SettingsTest, UnreachableDirectoryRaisesAndCreatesNothing)
{
    dir.write("plain", "a file, not a directory");
    for (QString base : {dir.file("missing"), dir.file("plain")}) {
        SetAppPathOverride(base);
        EXPECT_EQ(ConfigRead("Empresa"), "");
        try {
            SetConfigStr("Empresa", "x");
            ADD_FAILURE() << "no error raised";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), "Unable to write to " + base + "/Caixa01.ini");
        }
    }
    EXPECT_FALSE(QDir(dir.file("missing")).exists());
}

} // namespace
