#include "common/AtomicFile.h"

#include "TempAppDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporary)
{
    TempAppDir dir;
    dir.write("a.txt", "old");
    EXPECT_EQ(WriteFileAtomically(dir.file("a.txt"), "new"), "");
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
        SetAtomicFaultHook([&](AtomicStep) { return ++step == failAt; });
        const QString error = WriteFileAtomically(dir.file("a.txt"), big);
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

TEST(AtomicFile, MissingDirectoryIsNeverCreated)
{
    TempAppDir dir;
    EXPECT_FALSE(WriteFileAtomically(dir.file("missing/a.txt"), "x").isEmpty());
    EXPECT_FALSE(QDir(dir.file("missing")).exists());
    dir.write("plain", "file");
    EXPECT_FALSE(WriteFileAtomically(dir.file("plain/a.txt"), "x").isEmpty());
}

} // namespace
