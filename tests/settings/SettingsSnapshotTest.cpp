#include "TempAppDir.h"
#include "Unprivileged.h"
#include "WaitFor.h"
#include "common/AppInfo.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

const QByteArray Velha = "[Config]\r\nEmpresa=Velha\r\n";

struct Times
{
    timespec modified{};
    timespec accessed{};
};

Times TimesOf(const QString& path)
{
    struct stat info
    {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return {info.st_mtim, info.st_atim};
}

void SetTimes(const QString& path, const Times& times)
{
    const timespec both[2] = {times.accessed, times.modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), both, 0), 0);
}

void SetModified(const QString& path, timespec modified)
{
    SetTimes(path, {modified, modified});
}

timespec Now()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

class SettingsSnapshotTest : public ::testing::Test
{
protected:
    // A stamp is trusted once the clock tick in which the file changed has passed: waits
    // until the coarse clock that stamps files is past the file's last change (its status
    // time, whatever its modified time was set to).
    void Settle() const
    {
        const QByteArray file = QFile::encodeName(dir.file("Caixa01.ini"));
        EXPECT_TRUE(WaitFor([&] {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            struct stat info
            {};
            return ::stat(file.constData(), &info) == 0 &&
                   (info.st_ctim.tv_sec < now.tv_sec ||
                    (info.st_ctim.tv_sec == now.tv_sec && info.st_ctim.tv_nsec < now.tv_nsec));
        }));
    }

    // How many times the file is read for so many reads of a key.
    static quint64 LoadsFor(int reads)
    {
        const quint64 before = ConfigFileLoads();
        for (int i = 0; i < reads; ++i) {
            if (i % 2)
                GetConfigStr(QStringLiteral("Empresa"), QStringLiteral("Padrão"));
            else
                ConfigKeyExists(QStringLiteral("NumCol"));
        }
        return ConfigFileLoads() - before;
    }

    TempAppDir dir;
};

// Each way the file can change between two reads, after the first read kept it.
TEST_F(SettingsSnapshotTest, EveryChangeShowsAtTheNextRead)
{
    const QString file = dir.file("Caixa01.ini");
    const struct
    {
        const char* what;
        std::function<void()> change;
        const char* expected;
    } cases[] = {
        {"rewritten in place, longer", [&] { dir.write("Caixa01.ini", Velha + "NumCol=48\r\n"); },
         "Velha"},
        {"rewritten in place, same size, modified time put back",
         [&] {
             const Times before = TimesOf(file);
             dir.write("Caixa01.ini", "[Config]\r\nEmpresa=Outra\r\n");
             SetTimes(file, before);
         },
         "Outra"},
        {"replaced by a file of the same size and times",
         [&] {
             const Times before = TimesOf(file);
             dir.write("new.ini", "[Config]\r\nEmpresa=Troca\r\n");
             SetTimes(dir.file("new.ini"), before);
             ASSERT_EQ(::rename(QFile::encodeName(dir.file("new.ini")).constData(),
                                QFile::encodeName(file).constData()),
                       0);
         },
         "Troca"},
        {"the Config folder appears",
         [&] {
             ASSERT_TRUE(QDir(dir.path()).mkdir("Config"));
             dir.write("Config/Caixa01.ini", "[Config]\r\nEmpresa=Pasta\r\n");
         },
         "Pasta"},
        {"another computer name",
         [&] {
             dir.write("Caixa02.ini", "[Config]\r\nEmpresa=Caixa 2\r\n");
             SetComputerNameOverride(QStringLiteral("caixa02"));
         },
         "Caixa 2"},
        {"written by the program", [] { SetConfigStr(QStringLiteral("Empresa"), "Gravada"); },
         "Gravada"},
        {"removed", [&] { QFile::remove(file); }, "Padrão"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetComputerNameOverride(QStringLiteral("caixa01"));
        QFile::remove(file);
        QDir(dir.file("Config")).removeRecursively();
        dir.write("Caixa01.ini", Velha);
        Settle();
        ASSERT_EQ(GetConfigStr("Empresa", "Padrão"), "Velha");
        ASSERT_EQ(LoadsFor(3), 0u) << "the first read was kept";
        c.change();
        EXPECT_EQ(GetConfigStr("Empresa", "Padrão"), c.expected);
    }
}

TEST_F(SettingsSnapshotTest, AnUnchangedFileIsReadOnce)
{
    dir.write("Caixa01.ini", Velha + "NumCol=48\r\n");
    Settle();
    EXPECT_EQ(LoadsFor(20), 1u);
    // The section named by the caller is looked up in the same lines.
    EXPECT_EQ(ConfigRead("Empresa"), "Velha");
    EXPECT_EQ(GetConfigInt("NumCol", 40), 48);
    EXPECT_EQ(LoadsFor(20), 0u);
}

TEST_F(SettingsSnapshotTest, KeptLinesAnswerForAnySectionAndSpelling)
{
    dir.write("Caixa01.ini", Velha + "[Outra]\r\nEmpresa=Nova\r\n");
    Settle();
    const quint64 before = ConfigFileLoads();
    EXPECT_EQ(ConfigRead("Empresa"), "Velha");
    ConfigSection("Outra");
    const QString other = ConfigRead("EMPRESA");
    ConfigSection("Config");
    EXPECT_EQ(other, "Nova");
    EXPECT_EQ(ConfigRead("empresa"), "Velha");
    EXPECT_FALSE(ConfigKeyExists("Outra"));
    EXPECT_EQ(ConfigFileLoads() - before, 1u);
}

// A stamp that a second change within the same tick of the file clock could repeat is not
// trusted: such a file is read at every call until the stamp lies in the past.
TEST_F(SettingsSnapshotTest, AStampThatMayRepeatIsNeverTrusted)
{
    const QString file = dir.file("Caixa01.ini");
    const struct
    {
        const char* what;
        std::function<timespec()> modified;
        quint64 loads; // for ten reads
    } cases[] = {
        {"an hour ago",
         [] {
             return timespec{Now().tv_sec - 3600, 123};
         },
         1},
        {"in the future, as from a clock ahead",
         [] {
             return timespec{Now().tv_sec + 3600, 123};
         },
         10},
        // A file system that keeps whole seconds stamps two changes in one second alike.
        {"this second, with no finer part",
         [] {
             return timespec{Now().tv_sec, 0};
         },
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("Caixa01.ini", Velha);
        SetModified(file, c.modified());
        Settle();
        EXPECT_EQ(LoadsFor(10), c.loads);
    }
}

TEST_F(SettingsSnapshotTest, AWriteIsReadBackAtOnce)
{
    dir.write("Caixa01.ini", Velha);
    Settle();
    ASSERT_EQ(GetConfigStr("Empresa", ""), "Velha");
    for (const char* value : {"Nova", "Outra", "Nova"}) {
        SetConfigStr("Empresa", value);
        EXPECT_EQ(GetConfigStr("Empresa", ""), value);
    }
}

// One operation's reads see one version of the file, looked at once, even a file changed
// a moment ago; the operation after it sees the change.
TEST_F(SettingsSnapshotTest, AReadScopeLooksAtTheFileOnce)
{
    dir.write("Caixa01.ini", Velha);
    QString inside;
    quint64 loads = 0;
    {
        SettingsReadScope voucher;
        const quint64 before = ConfigFileLoads();
        EXPECT_EQ(GetConfigStr("Empresa", "Padrão"), "Velha");
        dir.write("Caixa01.ini", "[Config]\r\nEmpresa=Editada\r\nNumCol=48\r\n");
        {
            SettingsReadScope nested;
            EXPECT_EQ(GetConfigInt("NumCol", 40), 40);
        }
        inside = GetConfigStr("Empresa", "Padrão");
        loads = ConfigFileLoads() - before + LoadsFor(20);
    }
    EXPECT_EQ(inside, "Velha");
    EXPECT_EQ(loads, 1u);
    EXPECT_EQ(GetConfigStr("Empresa", "Padrão"), "Editada");
}

TEST_F(SettingsSnapshotTest, AWriteInAReadScopeIsReadBackAndLooksAgain)
{
    const struct
    {
        const char* what;
        QByteArray before; // empty: no file
    } cases[] = {{"a file", Velha}, {"no file", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.file("Caixa01.ini"));
        if (!c.before.isEmpty())
            dir.write("Caixa01.ini", c.before);
        SettingsReadScope voucher;
        GetConfigStr("Empresa", "Padrão");
        SetConfigStr("Empresa", "Gravada");
        EXPECT_EQ(GetConfigStr("Empresa", "Padrão"), "Gravada");
        SetConfigInt("NumCol", 48);
        EXPECT_EQ(GetConfigInt("NumCol", 40), 48);
        EXPECT_EQ(GetConfigStr("Empresa", "Padrão"), "Gravada");
    }
}

// A foreign link put in place of a file that was kept gives the defaults at once.
TEST_F(SettingsSnapshotTest, AnotherUsersLinkInPlaceOfAKeptFileGivesTheDefaults)
{
    TempAppDir elsewhere;
    SetAppPathOverride(dir.path());
    elsewhere.write("mine.ini", "[Config]\r\nEmpresa=Alheia\r\n");
    dir.write("Caixa01.ini", Velha);
    Settle();
    ASSERT_EQ(GetConfigStr("Empresa", "Padrão"), "Velha");
    ASSERT_TRUE(QFile::remove(dir.file("Caixa01.ini")));
    const std::string planted =
        PlantForeignLink(dir.file("Caixa01.ini"), elsewhere.file("mine.ini"));
    if (planted.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << planted;
    ASSERT_EQ(planted, "");
    EXPECT_EQ(GetConfigStr("Empresa", "Padrão"), "Padrão");
}

} // namespace
