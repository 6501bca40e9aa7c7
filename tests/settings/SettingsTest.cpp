#include "settings/Settings.h"

#include "TempAppDir.h"
#include "Unprivileged.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/AtomicFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The identity of a file on disk: any replacement or change shows in one of these.
struct FileStamp
{
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const
    {
        // The two halves of the time are compared one by one because timespec has no equality
        // operator of its own.
        return inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// A path that stat cannot reach gives the all-zero stamp, so two missing files compare equal.
// Since stat follows links, the stamp of a link is that of its target.
FileStamp StampOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_ino, info.st_size, info.st_mtim};
}

class SettingsTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no settings file carries over from
    // one test to the next.
    TempAppDir dir;
};

// The folder is chosen again at each call: as soon as Config exists the file name points into it,
// with no restart and no copying of the old file.
TEST_F(SettingsTest, FileIsNamedAfterTheComputerAndMovesIntoConfig)
{
    EXPECT_EQ(ConfigFileName(), dir.file("Caixa01.ini"));
    SetConfigStr("Empresa", "Antes");
    ASSERT_TRUE(QDir(dir.path()).mkdir("Config"));
    EXPECT_EQ(ConfigFileName(), dir.file("Config/Caixa01.ini"));
    // Empresa was stored as "Antes" in the outer file, yet it reads as empty here, because the
    // file outside Config is no longer consulted, not even as a fallback.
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
    // What is written reads back, whatever the reader's default.
    EXPECT_FALSE(GetConfigBool("Visualizar", true));
    EXPECT_FALSE(GetConfigBool("Visualizar", false));
}

TEST_F(SettingsTest, TypedReadersFallBackToTheirDefault)
{
    const struct
    {
        QByteArray stored;
        int asInt;   // read with default 40
        bool asBool; // read with default false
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
        {"true", 40, true},
        {"1", 1, true},
    };
    for (const auto& c : cases) {
        dir.write("Caixa01.ini", "[Config]\r\nK=" + c.stored + "\r\n");
        EXPECT_EQ(GetConfigInt("K", 40), c.asInt) << c.stored.constData();
        EXPECT_EQ(GetConfigBool("K", false), c.asBool) << c.stored.constData();
    }
}

// Every spelling an operator uses for a boolean reads as meant, whatever the reader's default;
// any other value gives the default and is named once in the run, however often it is read.
TEST_F(SettingsTest, BooleansTakeTheOperatorsSpellingsAndNameAnyOtherValueOnce)
{
    const struct
    {
        QByteArray stored;
        std::optional<bool> meant; // nothing: not a boolean
    } cases[] = {
        {"Sim", true}, {"n\xE3o", false}, {"NAO", false},  {"N\xC3\xA3o", false},
        {"1", true},   {"0", false},      {"TRUE", true},  {"false", false},
        {"Yes", true}, {"no", false},     {" sim ", true}, {"talvez", {}},
        {"2", {}},     {"-1", {}},        {"s", {}},       {"verdadeiro", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        dir.write("Caixa01.ini", "[Config]\r\nCodigoFicha=" + c.stored + "\r\n");
        for (bool fallback : {false, true})
            EXPECT_EQ(GetConfigBool("CodigoFicha", fallback), c.meant.value_or(fallback));
        const QStringList warnings = TakeSettingsWarnings();
        if (c.meant) {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
            continue;
        }
        // Read twice, named once: with the key, the value, the file and what is used.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_EQ(warnings[0],
                  "A configuração CodigoFicha=" + QString::fromLatin1(c.stored.trimmed()) +
                      " do arquivo " + QDir::toNativeSeparators(dir.file("Caixa01.ini")) +
                      QStringLiteral(" não é Sim nem Não; vale Não até ser corrigida."));
        GetConfigBool("CodigoFicha", false);
        EXPECT_TRUE(TakeSettingsWarnings().isEmpty());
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
                             "Longa=" +
                                 QByteArray(3000, 'y') + "\r\n");
    EXPECT_EQ(ConfigRead("nomefonte"), "Consolas");
    // Blanks around the value go, but those inside the quotes stay, so quoting is how a value
    // keeps its outer spaces.
    EXPECT_EQ(ConfigRead("Aspas"), "  entre aspas  ");
    EXPECT_EQ(ConfigRead("Simples"), "x");
    // Quotes are removed only as a matching pair; a double quote closed by a single one is left as
    // part of the value.
    EXPECT_EQ(ConfigRead("Misturadas"), "\"x'");
    EXPECT_TRUE(ConfigKeyExists("Vazia"));
    // Of the 3000 characters stored, the first 2047 are returned; the rest is dropped without an
    // error.
    EXPECT_EQ(ConfigRead("Longa"), QString(2047, u'y'));
}

// The file uses bare line feeds, a lower-case section name, comments and a decoy Empresa in
// another section. A write may touch only its own line and has to keep everything else byte for
// byte, line endings included.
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
    // The key is matched without regard to case, and the line keeps the spelling already in the
    // file: "empresa" updates "Empresa=".
    SetConfigStr("empresa", QStringLiteral("Padaria São João"));
    // TamFonte is new, so it goes after the last key of the section and before the blank line that
    // separates it from [Fim].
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
        // The program's own words, then the cause.
        EXPECT_EQ(e.message(), "Não foi possível gravar as configurações em " +
                                   dir.file("Caixa01.ini") + "\nNão foi possível substituir " +
                                   dir.file("Caixa01.ini") + ": falha simulada");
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
            EXPECT_EQ(e.message().section(u'\n', 0, 0),
                      "Não foi possível gravar as configurações em " + base + "/Caixa01.ini");
            EXPECT_FALSE(e.message().section(u'\n', 1).isEmpty()) << "the cause is given";
        }
    }
    EXPECT_FALSE(QDir(dir.file("missing")).exists());
}

TEST_F(SettingsTest, UnreadableFileGivesDefaultsAndIsNeverWritten)
{
    const QByteArray before = "; ajustes da loja\r\n[Config]\r\nEmpresa=Loja\r\nPrnPorta=COM1\r\n";
    dir.write("Caixa01.ini", before);
    const QString file = dir.file("Caixa01.ini");
    // File and folder may be written by all, but the file not read: nothing but the
    // settings store stops the child from putting a new file in place of the one it could
    // not read.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0222), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);

    const std::string report = RunAsUnprivileged([&]() -> std::string {
        if (::access(QFile::encodeName(dir.path()).constData(), W_OK | X_OK) != 0)
            return "skip: the temporary folder is out of reach of an unprivileged user";
        if (::access(QFile::encodeName(file).constData(), R_OK) == 0)
            return "skip: the settings file stays readable";
        std::string faults;
        if (GetConfigStr("Empresa", "QUORVEL'S Software") != "QUORVEL'S Software")
            faults += "Empresa did not read as its default; ";
        if (ConfigKeyExists("PrnPorta"))
            faults += "PrnPorta was found; ";
        try {
            SetConfigStr("Empresa", "Nova");
            faults += "the write went through; ";
        } catch (const AppError& e) {
            if (e.message().section(u'\n', 0, 0) !=
                "Não foi possível gravar as configurações em " + file)
                faults += "wrong message: " + e.message().toStdString();
        }
        return faults;
    });
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    EXPECT_EQ(dir.read("Caixa01.ini").toStdString(), before.toStdString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Caixa01.ini"});
}

TEST_F(SettingsTest, FileThatCannotBeReadWholeGivesDefaultsAndIsNeverWritten)
{
    const QByteArray head = "[Config]\r\nEmpresa=Grande\r\n";
    const struct
    {
        const char* what;
        qint64 size; // -1: a FIFO
        bool readable;
    } cases[] = {
        {"1 MiB", 1024 * 1024, true},
        {"one byte over 1 MiB", 1024 * 1024 + 1, false},
        {"100 MB", 100'000'000, false},
        {"a FIFO, which would block the reader", -1, false},
    };
    const QString file = dir.file("Caixa01.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        if (c.size < 0) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        } else {
            dir.write("Caixa01.ini", head);
            ASSERT_TRUE(QFile::resize(file, c.size)); // sparse, so quick to make
        }
        const FileStamp before = StampOf(file);

        const std::string expected = c.readable ? "Grande" : "Padrão";
        EXPECT_EQ(GetConfigStr("Empresa", "Padrão").toStdString(), expected);
        EXPECT_EQ(ConfigKeyExists("Empresa"), c.readable);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 10; ++i)
            GetConfigStr("Empresa", "Padrão");
        EXPECT_LT(timer.elapsed(), 2000) << "ten reads";

        if (c.readable) {
            SetConfigStr("Empresa", "Nova");
            EXPECT_EQ(StampOf(file).size, c.size - 2);
            EXPECT_EQ(GetConfigStr("Empresa", ""), "Nova");
            continue;
        }
        try {
            SetConfigStr("Empresa", "Nova");
            ADD_FAILURE() << "no error raised";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message().section(u'\n', 0, 0),
                      "Não foi possível gravar as configurações em " + file);
        }
        EXPECT_TRUE(StampOf(file) == before);
    }
}

// Another user's link in place of the settings file, or of its Config folder, is never
// followed: the file reads as unreadable (defaults) and a write names the link and leaves
// whatever it points at as it was.
TEST_F(SettingsTest, AnotherUsersLinkIsNeverFollowed)
{
    TempAppDir elsewhere; // the operator's own files, out of the shared folder
    SetAppPathOverride(dir.path());
    elsewhere.write("mine.ini", "[Config]\r\nEmpresa=Alheia\r\n");
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir("folder"));
    const struct
    {
        const char* what;
        QString link;   // in the shared folder
        QString target; // elsewhere
        QString named;  // the link the message names
    } cases[] = {
        {"file to a file", "Caixa01.ini", "mine.ini", "Caixa01.ini"},
        {"file to nothing", "Caixa01.ini", "created-by-the-link", "Caixa01.ini"},
        {"Config folder", "Config", "folder", "Config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.file("Caixa01.ini"));
        QFile::remove(dir.file("Config"));
        const std::string planted = PlantForeignLink(dir.file(c.link), elsewhere.file(c.target));
        if (planted.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << planted;
        ASSERT_EQ(planted, "");

        EXPECT_EQ(GetConfigStr("Empresa", "Padrão"), "Padrão");
        EXPECT_FALSE(ConfigKeyExists("Empresa"));
        try {
            SetConfigStr("Empresa", "Nova");
            ADD_FAILURE() << "the write went through";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message().section(u'\n', 0, 0),
                      "Não foi possível gravar as configurações em " + ConfigFileName());
            const QString cause = e.message().section(u'\n', 1);
            EXPECT_TRUE(cause.contains(dir.file(c.named)) &&
                        cause.contains("link simbólico de outro usuário"))
                << e.message().toStdString();
        }
        EXPECT_EQ(elsewhere.read("mine.ini"), "[Config]\r\nEmpresa=Alheia\r\n");
        EXPECT_FALSE(QFile::exists(elsewhere.file("created-by-the-link")));
        EXPECT_TRUE(QDir(elsewhere.file("folder")).isEmpty());
        EXPECT_TRUE(QFileInfo(dir.file(c.link)).isSymLink());
    }
}

TEST_F(SettingsTest, TheOperatorsOwnLinkIsFollowed)
{
    TempAppDir elsewhere;
    SetAppPathOverride(dir.path());
    elsewhere.write("mine.ini", "[Config]\r\nEmpresa=Minha\r\n");
    // QFile::link takes the existing file first and the name of the new link second.
    ASSERT_TRUE(QFile::link(elsewhere.file("mine.ini"), dir.file("Caixa01.ini")));
    EXPECT_EQ(GetConfigStr("Empresa", "Padrão"), "Minha");
    SetConfigStr("Empresa", "Nova");
    // The new content lands in the target, so an atomic replacement has to act on the file behind
    // the link and not on the link's own name.
    EXPECT_EQ(elsewhere.read("mine.ini"), "[Config]\r\nEmpresa=Nova\r\n");
    EXPECT_TRUE(QFileInfo(dir.file("Caixa01.ini")).isSymLink());
}

} // namespace
