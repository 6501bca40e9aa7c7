#include "common/AtomicFile.h"

#include "TempAppDir.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

// What a write raised, or nothing.
QString ErrorOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const AppError& error) {
        return error.message();
    }
    return QString();
}

// A small tmpfs of its own, so that a test can fill it or make it read-only. Mounting
// needs root (CAP_SYS_ADMIN); error() says why it could not be had.
class TmpfsMount
{
public:
    // A failed mount is kept as text and not thrown, so the test can skip with the reason.
    // strerror must be read at once, before another call changes errno.
    explicit TmpfsMount(const char* options)
    {
        const QByteArray where = QFile::encodeName(m_dir.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, options) != 0)
            m_error = std::strerror(errno);
        else
            m_mounted = true;
    }
    ~TmpfsMount()
    {
        // MNT_DETACH takes the mount out of the tree even if a file on it is still open. This has
        // to come before m_dir is destroyed, which would otherwise meet a mount point it cannot
        // remove.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    const std::string& error() const { return m_error; }
    QString file(const QString& name) const { return m_dir.path() + u'/' + name; }
    bool makeReadOnly() const
    {
        // MS_REMOUNT changes the existing mount and keeps its files; without it a second, empty
        // tmpfs would cover the first.
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir m_dir; // removed after the unmount
    bool m_mounted = false;
    std::string m_error;
};

// Sets or clears the immutable attribute, which stops even root from changing a file or
// a folder's entries; false where the file system has no such attribute.
bool SetImmutable(const QString& path, bool on)
{
    // Opening for reading is enough for these ioctls and, unlike opening for writing, also works
    // on a folder.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first so that only the immutable bit changes; if the reading
    // fails, nothing is set.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // The marker text differs from the contents the tests expect, so a file that cannot be read
    // fails the comparison instead of passing as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT here returns from this helper only; the calling test is marked as failed but
// goes on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
        << path.toStdString();
}

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporary)
{
    TempAppDir dir;
    dir.write("a.txt", "old");
    EXPECT_EQ(ErrorOf([&] { WriteFileAtomically(dir.file("a.txt"), "new"); }), "");
    EXPECT_EQ(dir.read("a.txt"), "new");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

TEST(AtomicFile, EveryFailingStepKeepsTheOldFile)
{
    TempAppDir dir;
    const QByteArray big(200 * 1024, 'x'); // several write chunks
    for (int failAt = 1;; ++failAt) {
        dir.write("a.txt", "old");
        int step = 0;
        SetAtomicFaultHook([&](AtomicStep at) {
            // A failing flush of the folder comes after the new file is in place.
            return at != AtomicStep::SyncFolder && ++step == failAt;
        });
        const QString error = ErrorOf([&] { WriteFileAtomically(dir.file("a.txt"), big); });
        SetAtomicFaultHook(nullptr);
        if (error.isEmpty()) {
            EXPECT_EQ(dir.read("a.txt"), big);
            EXPECT_GT(failAt, 5); // open, 4 writes, sync, commit
            break;
        }
        EXPECT_TRUE(error.contains("a.txt")) << error.toStdString();
        EXPECT_EQ(dir.read("a.txt"), "old") << "failing step " << failAt;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
    }
}

// After the new file took the old one's place only its survival of a power cut is in doubt:
// that is told apart. What the last look before the replacement raises leaves the old file.
TEST(AtomicFile, AFailedFolderFlushKeepsTheNewFileAndARefusalTheOldOne)
{
    TempAppDir dir;
    dir.write("a.txt", "old");
    SetAtomicFaultHook([](AtomicStep at) { return at == AtomicStep::SyncFolder; });
    EXPECT_THROW(WriteFileAtomically(dir.file("a.txt"), "new"), FileNotSynced);
    SetAtomicFaultHook(nullptr);
    EXPECT_EQ(dir.read("a.txt"), "new");

    try {
        WriteFileAtomically(dir.file("a.txt"), "newer",
                            [] { throw AppError(QStringLiteral("outra estação")); });
        ADD_FAILURE() << "the refusal did not leave";
    } catch (const FileNotSynced&) {
        ADD_FAILURE() << "a refusal is no replacement";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("outra estação"));
    }
    EXPECT_EQ(dir.read("a.txt"), "new");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

TEST(AtomicFile, MissingDirectoryIsNeverCreated)
{
    TempAppDir dir;
    EXPECT_EQ(ErrorOf([&] { WriteFileAtomically(dir.file("missing/a.txt"), "x"); }).toStdString(),
              ("Não foi possível abrir " + dir.file("missing/a.txt") +
               " para gravação: Arquivo ou diretório inexistente")
                  .toStdString());
    EXPECT_FALSE(QDir(dir.file("missing")).exists());
    dir.write("plain", "file");
    EXPECT_EQ(
        ErrorOf([&] { WriteFileAtomically(dir.file("plain/a.txt"), "x"); }).toStdString(),
        ("Não foi possível abrir " + dir.file("plain/a.txt") + " para gravação: Não é um diretório")
            .toStdString());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_EQ(ErrorOf([&] { WriteFileAtomically(dir.file("folder"), "x"); }).toStdString(),
              ("Não foi possível abrir " + dir.file("folder") + " para gravação: É um diretório")
                  .toStdString());
}

TEST(AtomicFile, FullDiskSaysSoAndKeepsTheOldFile)
{
    const struct
    {
        const char* what;
        const char* options;
        qint64 freeBytes; // left after filling the disk; -1: not filled
        qsizetype size;
    } cases[] = {
        {"no room at all", "size=64k", 0, 3},
        {"room for a part of the file", "size=64k", 6000, 30000},
        {"no inode for the temporary file", "size=64k,nr_inodes=2", -1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TmpfsMount disk(c.options);
        if (!disk.error().empty())
            GTEST_SKIP() << "cannot mount a tmpfs (needs root): " << disk.error();
        WriteAll(disk.file("a.txt"), "old");
        if (c.freeBytes >= 0) {
            QFile fill(disk.file("fill"));
            ASSERT_TRUE(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (fill.write(block) == block.size()) {
            }
            ASSERT_TRUE(fill.resize(fill.size() - c.freeBytes));
        }
        // The content whole, and one made while it is written that would go on for ever
        // unless told to stop: the full disk must stop it.
        qsizetype handed = 0;
        const QString errors[] = {
            ErrorOf([&] { WriteFileAtomically(disk.file("a.txt"), QByteArray(c.size, 'n')); }),
            ErrorOf([&] {
                WriteFileAtomically(disk.file("a.txt"), [&](const ByteSink& sink) {
                    const QByteArray piece(1000, 'n');
                    while (handed < 64 * 1024 * 1024) {
                        handed += piece.size();
                        if (!sink(piece.constData(), piece.size()))
                            return;
                    }
                });
            })};
        for (const QString& error : errors) {
            EXPECT_TRUE(error.startsWith("Não foi possível ")) << error.toStdString();
            EXPECT_TRUE(error.contains(disk.file("a.txt"))) << error.toStdString();
            EXPECT_TRUE(error.endsWith(": Não há espaço disponível no dispositivo"))
                << error.toStdString();
            EXPECT_EQ(ReadAll(disk.file("a.txt")), "old");
        }
        EXPECT_LT(handed, 1024 * 1024);
        EXPECT_EQ(QDir(disk.file("")).entryList(QDir::Files).filter("a.txt"), QStringList{"a.txt"});
    }
}

// Made while it is written, the content reaches the file whole and in order, however the
// pieces come (the last ones past the first megabyte, where the disk is started on what is
// written), though the maker reuses its buffer at once; the steps are taken on the caller's
// thread, so a hook needs no lock.
TEST(AtomicFile, AContentMadeWhileWrittenArrivesWhole)
{
    TempAppDir dir;
    dir.write("a.txt", "old");
    const auto caller = std::this_thread::get_id();
    QList<AtomicStep> steps;
    SetAtomicFaultHook([&](AtomicStep step) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        steps.append(step);
        return false;
    });
    QByteArray expected;
    int pieces = 0;
    WriteFileAtomically(dir.file("a.txt"), [&](const ByteSink& sink) {
        QByteArray buffer;
        for (qsizetype size : {1, 0, 70000, 3, 65536, 1 << 20, 5, 300000, 1 << 20, 17}) {
            for (int repeat = 0; repeat < 2; ++repeat, ++pieces) {
                buffer.fill(char('a' + pieces % 26), size);
                expected += buffer;
                if (!sink(buffer.constData(), buffer.size()))
                    return;
                buffer.fill('#');
            }
        }
    });
    SetAtomicFaultHook(nullptr);
    ASSERT_GT(expected.size(), 4 * 1024 * 1024);
    EXPECT_TRUE(dir.read("a.txt") == expected);
    QList<AtomicStep> inOrder{AtomicStep::Open};
    inOrder.append(QList<AtomicStep>(pieces, AtomicStep::Write));
    inOrder << AtomicStep::Sync << AtomicStep::Commit << AtomicStep::SyncFolder;
    EXPECT_EQ(steps, inOrder);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

// A content whose making fails midway, while its first pieces are being written on their own
// thread, leaves the old file and no temporary, and the failure reaches the caller.
TEST(AtomicFile, AContentWhoseMakingFailsLeavesTheOldFile)
{
    TempAppDir dir;
    dir.write("a.txt", "old");
    const QByteArray piece(64 * 1024, 'n');
    EXPECT_THROW(WriteFileAtomically(dir.file("a.txt"),
                                     [&](const ByteSink& sink) {
                                         for (int i = 0; i < 40; ++i)
                                             sink(piece.constData(), piece.size());
                                         throw AppError(QStringLiteral("linha ilegível"));
                                     }),
                 AppError);
    EXPECT_EQ(dir.read("a.txt"), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

TEST(AtomicFile, ReadOnlyFolderSaysSo)
{
    TmpfsMount disk("size=64k");
    if (!disk.error().empty())
        GTEST_SKIP() << "cannot mount a tmpfs (needs root): " << disk.error();
    WriteAll(disk.file("a.txt"), "old");
    ASSERT_TRUE(disk.makeReadOnly());
    for (const QString name : {"a.txt", "new.txt"}) {
        const QString error = ErrorOf([&] { WriteFileAtomically(disk.file(name), "x"); });
        EXPECT_EQ(error.toStdString(), ("Não foi possível abrir " + disk.file(name) +
                                        " para gravação: Sistema de arquivos somente para leitura")
                                           .toStdString());
    }
    EXPECT_EQ(ReadAll(disk.file("a.txt")), "old");
    EXPECT_FALSE(QFile::exists(disk.file("new.txt")));
}

TEST(AtomicFile, ImmutableFolderSaysSoAtEveryStep)
{
    TempAppDir dir;
    dir.write("a.txt", "old");
    if (!SetImmutable(dir.path(), true))
        GTEST_SKIP() << "cannot make the temporary folder immutable (needs root and a file "
                        "system with that attribute)";
    SetImmutable(dir.path(), false);

    // Locked before the write starts, or only when the new file is to take the old one's
    // place (the write itself then succeeds and the replacement is refused).
    for (const AtomicStep lockAt : {AtomicStep::Open, AtomicStep::Commit}) {
        SetAtomicFaultHook([&](AtomicStep step) {
            if (step == lockAt)
                SetImmutable(dir.path(), true);
            return false;
        });
        const QString error = ErrorOf([&] { WriteFileAtomically(dir.file("a.txt"), "new"); });
        SetAtomicFaultHook(nullptr);
        SetImmutable(dir.path(), false);
        const QString expected =
            lockAt == AtomicStep::Open
                ? "Não foi possível abrir " + dir.file("a.txt") +
                      " para gravação: Operação não permitida"
                : "Não foi possível substituir " + dir.file("a.txt") + ": Operação não permitida";
        EXPECT_EQ(error.toStdString(), expected.toStdString());
        EXPECT_EQ(dir.read("a.txt"), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
    }
}

TEST(AtomicFile, AnotherUsersLinkIsNeverWrittenThrough)
{
    TempAppDir shared;
    TempAppDir elsewhere; // a folder only root may write
    elsewhere.write("bashrc", "mine");
    for (const QString target : {"bashrc", "created-by-the-link"}) {
        SCOPED_TRACE(target.toStdString());
        const QString link = shared.file("Produtos.xml");
        QFile::remove(link);
        const std::string planted = PlantForeignLink(link, elsewhere.file(target));
        if (planted.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << planted;
        ASSERT_EQ(planted, "");
        const QString error = ErrorOf([&] { WriteFileAtomically(link, "catalogue"); });
        EXPECT_TRUE(error.contains(link) && error.contains("link simbólico de outro usuário"))
            << error.toStdString();
        EXPECT_EQ(elsewhere.read("bashrc"), "mine");
        EXPECT_FALSE(QFile::exists(elsewhere.file("created-by-the-link")));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

TEST(AtomicFile, TheOperatorsOwnLinkIsFollowed)
{
    TempAppDir shared;
    TempAppDir elsewhere;
    elsewhere.write("Produtos.xml", "old");
    ASSERT_TRUE(QFile::link(elsewhere.file("Produtos.xml"), shared.file("Produtos.xml")));
    EXPECT_EQ(ErrorOf([&] { WriteFileAtomically(shared.file("Produtos.xml"), "new"); }), QString());
    EXPECT_EQ(elsewhere.read("Produtos.xml"), "new");
    EXPECT_TRUE(QFileInfo(shared.file("Produtos.xml")).isSymLink());
}

} // namespace
