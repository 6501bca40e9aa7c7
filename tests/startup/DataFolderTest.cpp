/*
 * Checks which folder the program's files end up in, from the command line through to the settings
 * file. Start passes the folder chosen by ReadCommandLine to SetAppPathOverride, after which
 * AppPath and ConfigFileName must both follow it. The fixture points HOME and XDG_DATA_HOME into a
 * temporary folder before each test and restores them afterwards.
 */
#include "app/CommandLine.h"
#include "common/AppInfo.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Resolves links, so that two spellings of one folder compare equal. A path that does not exist
// gives an empty string, so both sides should exist for a comparison to mean something.
QString Canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// A home of the test's own, so that no test reaches the real operator's data folder.
class DataFolderTest : public ::testing::Test
{
protected:
    // The old values are captured in the initialiser list, before the body overwrites the
    // variables.
    DataFolderTest()
        : m_savedHome(qgetenv("HOME")), m_savedDataHome(qgetenv("XDG_DATA_HOME")),
          m_hadDataHome(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        SetComputerNameOverride(QStringLiteral("caixa01"));
    }
    ~DataFolderTest() override
    {
        // An unset XDG_DATA_HOME and an empty one both read as an empty byte array, hence the
        // separate flag that decides between restoring and unsetting.
        qputenv("HOME", m_savedHome);
        if (m_hadDataHome)
            qputenv("XDG_DATA_HOME", m_savedDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
        SetAppPathOverride(QString());
        SetComputerNameOverride(QString());
    }

    // What main() does with the command line before the windows are made.
    StartOptions Start(const QStringList& arguments, DataFolderRule rule)
    {
        const StartOptions options = ReadCommandLine(arguments, rule);
        // A refused command line leaves the application path as it was.
        if (options.run)
            SetAppPathOverride(options.dataFolder);
        return options;
    }

    // Declared before home and dataHome, whose initialisers use its path.
    QTemporaryDir root;
    QString home = root.path() + QStringLiteral("/operador");
    // Neither of the two levels is created here, so the first start has to make the parents as
    // well as the folder itself.
    QString dataHome = root.path() + QStringLiteral("/dados/xdg");

private:
    QByteArray m_savedHome;
    QByteArray m_savedDataHome;
    bool m_hadDataHome;
};

TEST_F(DataFolderTest, EachRuleGivesItsFolder)
{
    EXPECT_EQ(Canonical(DefaultDataFolder(DataFolderRule::BesideProgram)),
              Canonical(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(DefaultDataFolder(DataFolderRule::OperatorDataHome), dataHome + "/fichas");
    // Without XDG_DATA_HOME the rule falls back to .local/share under HOME; the destructor puts
    // the variable back.
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultDataFolder(DataFolderRule::OperatorDataHome), home + "/.local/share/fichas");
}

TEST_F(DataFolderTest, OperatorsFolderIsCreatedOnFirstStartAndKeptAfterwards)
{
    const QString folder = dataHome + "/fichas";
    // The first round finds no folder and creates it, the second finds it in place. Each stores
    // its own number, so "Caixa 1" at the end comes from the second start.
    for (int start = 0; start < 2; ++start) {
        const StartOptions options = Start({}, DataFolderRule::OperatorDataHome);
        ASSERT_TRUE(options.run) << options.error.toStdString();
        EXPECT_EQ(options.dataFolder, folder);
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(AppPath(), folder + "/");
        SetConfigStr(QStringLiteral("Empresa"), QStringLiteral("Caixa %1").arg(start));
    }
    EXPECT_EQ(GetConfigStr(QStringLiteral("Empresa"), QString()), "Caixa 1");
}

TEST_F(DataFolderTest, OperatorsFolderThatCannotBeMadeStopsTheRun)
{
    ASSERT_TRUE(QDir().mkpath(dataHome));
    // A plain file takes the name the folder needs, which makes creation fail even for root, where
    // a permission bit would not.
    QFile blocker(dataHome + "/fichas");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const StartOptions options = Start({}, DataFolderRule::OperatorDataHome);
    EXPECT_FALSE(options.run);
    EXPECT_EQ(options.exitCode, 1);
    EXPECT_EQ(options.error,
              "fichas: não foi possível criar a pasta de dados " + dataHome + "/fichas\n");
}

TEST_F(DataFolderTest, NamedFolderLeavesTheOperatorsFolderUnmade)
{
    const QString shared = root.path() + QStringLiteral("/compartilhada");
    ASSERT_TRUE(QDir().mkpath(shared));
    const StartOptions options = Start({"--data-dir", shared}, DataFolderRule::OperatorDataHome);
    ASSERT_TRUE(options.run);
    EXPECT_EQ(AppPath(), shared + "/");
    // The default folder is created only when it is the one chosen, so naming another leaves no
    // empty folder in the operator's home.
    EXPECT_FALSE(QFileInfo::exists(dataHome + "/fichas"));
}

// The settings file's Config/ rule holds in whichever folder the program's files are.
TEST_F(DataFolderTest, SettingsMoveIntoConfigInsideTheFolderInUse)
{
    const QString shared = root.path() + QStringLiteral("/compartilhada");
    ASSERT_TRUE(QDir().mkpath(shared));
    const struct
    {
        const char* name;
        QStringList arguments;
        DataFolderRule rule;
        QString folder;
    } cases[] = {
        {"beside the program",
         {},
         DataFolderRule::BesideProgram,
         QCoreApplication::applicationDirPath()},
        {"the operator's data folder", {}, DataFolderRule::OperatorDataHome, dataHome + "/fichas"},
        {"--data-dir", {"--data-dir", shared}, DataFolderRule::OperatorDataHome, shared},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Start(c.arguments, c.rule).run) << c.name;
        const QString folder = Canonical(c.folder);
        EXPECT_EQ(Canonical(AppPath()), folder) << c.name;
        EXPECT_EQ(Canonical(QFileInfo(ConfigFileName()).path()), folder) << c.name;
        EXPECT_EQ(QFileInfo(ConfigFileName()).fileName(), "Caixa01.ini") << c.name;

        // Beside the test program the folder is the build's; whatever is made there goes.
        QDir dir(folder);
        // Remembers whether Config is the test's own, so that only a folder made here is removed
        // again.
        const bool madeConfig = !dir.exists(QStringLiteral("Config"));
        ASSERT_TRUE(madeConfig || QFileInfo(dir.filePath("Config")).isDir()) << c.name;
        if (madeConfig) {
            ASSERT_TRUE(dir.mkdir(QStringLiteral("Config"))) << c.name;
        }
        // Start is not called again: the file name changes simply because Config now exists.
        EXPECT_EQ(ConfigFileName(), AppPath() + "Config/Caixa01.ini") << c.name;
        if (madeConfig) {
            // rmdir succeeds only on an empty folder, so this also shows that asking for the file
            // name created nothing inside.
            EXPECT_TRUE(dir.rmdir(QStringLiteral("Config"))) << c.name;
        }
    }
}

} // namespace
