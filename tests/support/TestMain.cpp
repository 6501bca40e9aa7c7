#include "common/Seams.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
// A stand-in that one test forgot must not reach the next.
class ResetSeamsAfterEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override { ResetSeams(); }
};
} // namespace

// Every test runs in a QApplication (offscreen) under the Brazilian locale that the
// program's operators use.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetSeamsAfterEachTest);
    return RUN_ALL_TESTS();
}
