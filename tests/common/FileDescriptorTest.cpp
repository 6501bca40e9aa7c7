/*
 * Checks a bounded read from a descriptor and the single owner that closes it.
 */
#include "common/FileDescriptor.h"

#include "TempAppDir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

TEST(FileDescriptor, ReadsToTheEndButNeverPastTheLimit)
{
    TempAppDir dir;
    dir.write("a", QByteArray(100 * 1024, 'x'));
    const struct
    {
        qint64 limit;
        // The limit is inclusive: 102400 bytes pass with a limit of 102400 and fail with 102399.
        bool whole;
    } cases[] = {{100 * 1024, true}, {100 * 1024 - 1, false}, {0, false}};
    for (const auto& c : cases) {
        const FileDescriptor fd(::open(QFile::encodeName(dir.file("a")).constData(), O_RDONLY));
        ASSERT_TRUE(fd.Valid());
        // Cleared so that EFBIG below can only come from this read.
        errno = 0;
        const std::optional<QByteArray> bytes = ReadToEnd(fd.Get(), c.limit);
        EXPECT_EQ(bytes.has_value(), c.whole) << c.limit;
        if (bytes)
            EXPECT_EQ(*bytes, QByteArray(100 * 1024, 'x'));
        else
            EXPECT_EQ(errno, EFBIG);
    }
}

TEST(FileDescriptor, ClosesWhenItGoesAndOnlyOnce)
{
    TempAppDir dir;
    dir.write("a", "x");
    int raw = -1;
    {
        FileDescriptor fd(::open(QFile::encodeName(dir.file("a")).constData(), O_RDONLY));
        raw = fd.Get();
        // The move hands over the number and leaves fd invalid, so only moved closes it.
        FileDescriptor moved(std::move(fd));
        EXPECT_FALSE(fd.Valid());
        EXPECT_EQ(moved.Get(), raw);
    }
    // F_GETFD fails on a number that is no longer open.
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1) << "still open";
}

} // namespace
