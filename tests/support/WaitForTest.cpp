#include "WaitFor.h"

#include "TempAppDir.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What only this thread's events can bring about comes about while the test waits.
TEST(WaitForTest, ProcessesTheEventsThatMakeTheConditionHold)
{
    bool fired = false;
    QTimer::singleShot(50ms, [&fired] { fired = true; });
    EXPECT_TRUE(WaitFor([&] { return fired; }));

    QDialog dialog;
    QTimer::singleShot(50ms, &dialog, [&dialog] { dialog.show(); });
    EXPECT_EQ(WaitForWindow<QDialog>(), &dialog);
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.hide(); });
    EXPECT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));

    auto* gone = new QObject;
    bool destroyed = false;
    QObject::connect(gone, &QObject::destroyed, [&destroyed] { destroyed = true; });
    gone->deleteLater();
    EXPECT_TRUE(WaitFor([&] { return destroyed; })) << "a deferred delete outside any loop";
}

TEST(WaitForTest, AConditionThatNeverHoldsEndsAtTheDeadlineNotBefore)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(WaitFor([] { return false; }, 100ms));
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_EQ(WaitForWindow([](QWidget*) { return true; }, 50ms), nullptr) << "no window open";
    TempAppDir dir;
    EXPECT_FALSE(WaitForFileSize(dir.file("nada"), 0, 50ms)) << "a missing file has no size";
}

// A file another thread writes little by little is seen at each stage.
TEST(WaitForTest, SeesAFileAnotherThreadWrites)
{
    TempAppDir dir;
    const QString path = dir.file("saida.txt");
    std::atomic<int> stage{0};
    std::thread writer([&] {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        stage.wait(0);
        file.write("VALE N");
        stage.wait(1);
        file.write(QByteArray(4000, 'x') + "FIM");
    });
    EXPECT_TRUE(WaitForFile(path));
    stage = 1;
    stage.notify_all();
    EXPECT_TRUE(WaitForFileContent(path, [](const QByteArray& c) { return c == "VALE N"; }));
    stage = 2;
    stage.notify_all();
    EXPECT_TRUE(WaitForFileSize(path, 4009));
    EXPECT_TRUE(WaitForFileContent(path, [](const QByteArray& c) { return c.endsWith("FIM"); }));
    writer.join();
}

} // namespace
