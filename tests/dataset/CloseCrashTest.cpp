#include "FaultyJournalDisk.h"
#include "TempAppDir.h"
#include "common/AtomicFile.h"
#include "common/Clock.h"
#include "dataset/CashierPeriod.h"
#include "dataset/ProductCatalogue.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QDateTime Day(QDate(2026, 12, 16), QTime(12, 0));
const QDateTime Evening(QDate(2026, 12, 16), QTime(20, 0));
constexpr qint32 Pastel = 101010100; // counter 41

// Exits the process before the step-th disk step of the journal or the catalogue: a power
// switch pulled right after the step before.
class StopAtStep
{
public:
    explicit StopAtStep(int step) : m_step(step) {}
    void Reached()
    {
        if (++m_count == m_step)
            ::_exit(StoppedCode);
    }
    static constexpr int StoppedCode = 3;

private:
    int m_step;
    std::atomic<int> m_count{0};
};

// The close stopped after each of its steps, by a station killed there; the next start
// finishes it. Whatever the step, the period is closed once or not at all: the next voucher
// is 00001 when it is, and one close holds each number.
TEST(CloseCrash, StoppedAfterEachStepTheNextStartFinishesItOrItNeverHappened)
{
    bool completed = false;
    int halfDone = 0; // stopped once the close's lines were in the journal
    for (int step = 1; !completed && step < 200; ++step) {
        SCOPED_TRACE(step);
        TempAppDir dir;
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        SetFixedClock(Day);
        {
            ProductCatalogue before;
            before.Open(dir.file("Produtos.xml"));
            const auto numbers = before.Reserve({0, true, Pastel}, 2); // 42 and 43
            before.RecordOutcome(numbers.vouchers, 2, QString(), false);
            before.Close();
        }
        SetFixedClock(Evening);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            StopAtStep stop(step);
            FaultyJournalDisk disk;
            disk.SetFault([&stop](FaultyJournalDisk::Step, const QString&) {
                stop.Reached();
                return 0;
            });
            SetAtomicFaultHook([&stop](AtomicStep) {
                stop.Reached();
                return false;
            });
            ProductCatalogue station(nullptr, disk);
            station.Open(dir.file("Produtos.xml"));
            station.CloseDay();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        completed = WEXITSTATUS(status) == 0;
        if (!completed) {
            ASSERT_EQ(WEXITSTATUS(status), StopAtStep::StoppedCode);
        }

        ProductCatalogue next; // the next start
        next.Open(dir.file("Produtos.xml"));
        const QVector<CashierPeriod> periods = CashierPeriods::NewestFirst(dir.path(), Evening);
        const bool closed = periods.size() > 1;
        if (completed) {
            EXPECT_TRUE(closed);
        }
        halfDone += closed && !completed;
        const int row = next.DataSet().FindId(Pastel);
        EXPECT_EQ(next.DataSet().Record(row).contador, closed ? 0 : 43) << "as the grid shows it";
        EXPECT_EQ(next.Reserve({row, true, Pastel}, 1).vouchers.first, closed ? 1 : 44);
        next.CloseDay();
        QVector<qint64> numbers;
        for (const CashierPeriod& period : CashierPeriods::NewestFirst(dir.path(), Evening))
            if (period.closed)
                numbers.prepend(period.closeNumber);
        EXPECT_EQ(numbers, closed ? QVector<qint64>({1, 2}) : QVector<qint64>({1}));
        next.Close();
    }
    EXPECT_TRUE(completed) << "the close ran whole once no step stopped it";
    EXPECT_GT(halfDone, 0);
    SetAtomicFaultHook(nullptr);
    SetFixedClock(QDateTime());
}

} // namespace
