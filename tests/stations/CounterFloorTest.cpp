#include "TempAppDir.h"
#include "WaitFor.h"
#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "common/Clock.h"
#include "dataset/CatalogueFile.h"
#include "dataset/CatalogueLock.h"
#include "dataset/CounterFloors.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

constexpr qint32 PastelId = 101010100; // counter 41 in the test catalogue

class CounterFloor : public ::testing::Test
{
protected:
    void SetUp() override { dir.copyData("e2e/Produtos.xml", "Produtos.xml"); }
    void TearDown() override
    {
        SetAtomicFaultHook(nullptr);
        CatalogueLock::SetWaitLimit({});
    }
    QString File() const { return dir.file("Produtos.xml"); }
    std::unique_ptr<ProductCatalogue> Station() const
    {
        auto station = std::make_unique<ProductCatalogue>();
        station->Open(File());
        return station;
    }
    static ProductCatalogue::RowRef Product(qint32 id) { return {0, true, id}; }
    static qint32 CounterOnDisk(const QString& file, qint32 id)
    {
        for (const TProductRecord& record : ReadCatalogueFile(file).records)
            if (record.id == id)
                return record.contador;
        return -1;
    }
    QVector<JournalEvent> Journaled(JournalKind kind) const
    {
        QVector<JournalEvent> found;
        for (const JournalEvent& e : Journal::Read(Journal::FileFor(dir.path(), ClockNow().date())))
            if (e.kind == kind)
                found << e;
        return found;
    }
    // Puts a saved copy back as an operator would: in one step, over whatever is there.
    void Restore(const QString& copy) const
    {
        const QString next = File() + QStringLiteral(".restaurando");
        QFile::remove(next);
        ASSERT_TRUE(QFile::copy(copy, next));
        ASSERT_EQ(
            ::rename(QFile::encodeName(next).constData(), QFile::encodeName(File()).constData()),
            0);
    }
    QString SaveCopy(const QString& name) const
    {
        const QString copy = dir.file(name);
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(File(), copy));
        return copy;
    }

    TempAppDir dir;
};

TEST_F(CounterFloor, AnOldCopyRestoredAfterTheProductWasSavedAnewGivesNoNumberTwice)
{
    const auto a = Station();
    EXPECT_EQ(a->Reserve(Product(PastelId), 3).vouchers.first, 42);
    const QString yesterday = SaveCopy("ontem.xml");
    EXPECT_EQ(a->Reserve(Product(PastelId), 2).vouchers.first, 45);

    // A new description and price give the product a new Id.
    a->DataSet().SetRecNo(a->DataSet().FindId(PastelId));
    a->LoadCurrent();
    const qint32 newId = a->SaveProduct(QStringLiteral("Pastel de Queijo"), 7.5, QTime(10, 0));
    ASSERT_NE(newId, PastelId);
    EXPECT_EQ(a->Reserve(Product(newId), 4).vouchers.first, 47);

    const QVector<JournalEvent> saved = Journaled(JournalKind::Alterado);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].previousId, PastelId);
    EXPECT_EQ(saved[0].product.id, newId);
    EXPECT_EQ(saved[0].product.precoCurrency, 75000);
    EXPECT_TRUE(saved[0].detail.contains(QStringLiteral("Pastel"))) << "the old description";

    Restore(yesterday);
    // The restored file knows the product by its old Id and a counter of 44.
    for (const auto& station : {Station(), std::unique_ptr<ProductCatalogue>()}) {
        ProductCatalogue& s = station ? *station : *a;
        SCOPED_TRACE(station ? "a station started after the restore" : "a station running");
        const qint64 first = s.Reserve(Product(PastelId), 1).vouchers.first;
        EXPECT_GT(first, 50) << "50 was the last number the journal shows";
    }
    const QVector<JournalEvent> raised = Journaled(JournalKind::Elevado);
    ASSERT_EQ(raised.size(), 1) << "raised once, by the first station to see the old file";
    EXPECT_EQ(raised[0].product.id, PastelId);
    EXPECT_EQ(raised[0].first, 44);
    EXPECT_EQ(raised[0].last, 50);
    EXPECT_EQ(CounterOnDisk(File(), PastelId), 52);
}

TEST_F(CounterFloor, AResetOrAReductionInTheJournalLowersTheFloor)
{
    const auto a = Station();
    a->Reserve(Product(PastelId), 5); // 42..46
    const QString beforeReduction = SaveCopy("antes.xml");
    a->Reserve(Product(PastelId), -2); // 45 and 46 print again
    Restore(beforeReduction);
    EXPECT_EQ(a->Reserve(Product(PastelId), 1).vouchers.first, 47)
        << "the copy's counter is above the floor: kept as it is";

    const QString beforeReset = SaveCopy("antes-zerar.xml");
    a->ResetCounters();
    EXPECT_EQ(a->Reserve(Product(PastelId), 1).vouchers.first, 1);
    Restore(beforeReset);
    EXPECT_EQ(a->Reserve(Product(PastelId), 1).vouchers.first, 48) << "no floor lowers a counter";
    EXPECT_TRUE(Journaled(JournalKind::Elevado).isEmpty());
}

TEST_F(CounterFloor, BothFilesDeletedByHandRefuseEveryStationThatHadReadTheCatalogue)
{
    const auto a = Station();
    const auto b = Station();
    EXPECT_EQ(a->Reserve(Product(PastelId), 1).vouchers.first, 42);
    const QString backup = SaveCopy("backup.xml");
    ASSERT_TRUE(QFile::remove(File()));
    ASSERT_TRUE(QFile::remove(CatalogueLock::LockFileFor(File())));

    for (ProductCatalogue* station : {a.get(), b.get()}) {
        try {
            station->Reserve(Product(PastelId), 1);
            ADD_FAILURE() << "a copy of the catalogue was written back";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), station->MissingFileMessage());
        }
    }
    EXPECT_FALSE(QFile::exists(File()));

    // A station started now has never seen a catalogue here: it may make one; the journal
    // still keeps its numbers.
    {
        ProductCatalogue fresh;
        fresh.Open(File());
        EXPECT_EQ(fresh.DataSet().RecordCount(), 0);
    }
    Restore(backup);
    EXPECT_EQ(b->Reserve(Product(PastelId), 1).vouchers.first, 43);
    EXPECT_EQ(a->Reserve(Product(PastelId), 1).vouchers.first, 44);
}

TEST_F(CounterFloor, AFolderThatCannotBeFlushedAfterTheNewFileIsInPlaceKeepsTheChangeAndWarns)
{
    const auto a = Station();
    QSignalSpy warned(a.get(), &ProductCatalogue::warning);
    SetAtomicFaultHook([](AtomicStep step) { return step == AtomicStep::SyncFolder; });
    EXPECT_EQ(a->Reserve(Product(PastelId), 3).vouchers.first, 42);
    a->ResetCounters(JournalKind::Fechamento);
    SetAtomicFaultHook(nullptr);

    EXPECT_EQ(CounterOnDisk(File(), PastelId), 0) << "the close stands on disk";
    EXPECT_EQ(a->DataSet().Record(a->DataSet().FindId(PastelId)).contador, 0);
    ASSERT_EQ(warned.size(), 2);
    EXPECT_TRUE(warned[0][0].toString().contains(QStringLiteral("pasta não pôde ser gravada")))
        << warned[0][0].toString().toStdString();
    EXPECT_EQ(Journaled(JournalKind::Reserva).size(), 1);
    EXPECT_TRUE(Journaled(JournalKind::Desfeito).isEmpty()) << "nothing was undone";
    EXPECT_FALSE(Journaled(JournalKind::Fechamento).isEmpty());
}

// Three station processes reserve numbers of the pastel and add products while this test,
// as the operator at a fourth computer, does something to the folder halfway through.
class StationsAndAHand : public CounterFloor
{
protected:
    struct Run
    {
        // A list, so that a number handed out twice stays visible; the added Ids are only looked
        // up, so a set is enough.
        QList<qint64> numbers;
        QSet<qint32> added;
    };
    template <typename Hand> Run RunStations(int rounds, Hand hand)
    {
        // The hand waits its turn at the lock among three busy stations.
        CatalogueLock::SetWaitLimit(std::chrono::seconds(60));
        running.clear();
        for (int s = 0; s < 3; ++s) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral(CATALOGUE_STATION),
                           {File(), QStringLiteral("retry"), QString::number(PastelId),
                            QString::number(rounds), QStringLiteral("Estação%1").arg(s)});
            EXPECT_TRUE(process->waitForStarted(10000));
            running.push_back(std::move(process));
        }
        hand();
        Run run;
        for (auto& station : running) {
            // The hand's waits may have seen it end already.
            EXPECT_TRUE(station->state() == QProcess::NotRunning ||
                        station->waitForFinished(300000));
            EXPECT_EQ(station->exitCode(), 0) << station->readAllStandardError().toStdString();
            for (const QByteArray& line : station->readAllStandardOutput().split('\n')) {
                if (line.startsWith("N "))
                    run.numbers << line.mid(2).toLongLong();
                else if (line.startsWith("P "))
                    run.added << line.mid(2).toInt();
            }
        }
        return run;
    }
    // Waits until the file's pastel counter reaches at least counter.
    void WaitForCounter(qint32 counter) const
    {
        const bool reached = WaitFor(
            [&] {
                try {
                    return CounterOnDisk(File(), PastelId) >= counter;
                } catch (const AppError&) {
                    return false;
                }
            },
            std::chrono::minutes(2));
        if (!reached)
            ADD_FAILURE() << "the stations never reached " << counter;
    }
    // How many changes each running station was refused so far, as it told.
    QList<qsizetype> Refusals() const
    {
        QList<qsizetype> refusals;
        for (const auto& station : running)
            refusals << station->peek(station->bytesAvailable()).count("R\n");
        return refusals;
    }
    static void ExpectEachNumberOnce(QList<qint64> numbers)
    {
        std::sort(numbers.begin(), numbers.end());
        for (int i = 1; i < numbers.size(); ++i)
            ASSERT_NE(numbers[i], numbers[i - 1]) << "number printed twice";
    }

    // The stations of RunStations while they run.
    std::vector<std::unique_ptr<QProcess>> running;
};

TEST_F(StationsAndAHand, BothFilesDeletedTogetherThenRestoredLoseNoProductAndRepeatNoNumber)
{
    constexpr int Rounds = 80;
    const Run run = RunStations(Rounds, [this] {
        WaitForCounter(41 + 60);
        QString backup;
        QList<qsizetype> refusedBefore;
        {
            // A copy of the file as it is, then both files gone, with no change in between.
            const CatalogueLock lock(File());
            backup = SaveCopy("backup.xml");
            ASSERT_TRUE(QFile::remove(File()));
            ASSERT_TRUE(QFile::remove(CatalogueLock::LockFileFor(File())));
            refusedBefore = Refusals();
        }
        // Each station still at work tried a change since, and was turned away.
        EXPECT_TRUE(WaitFor([&] {
            const QList<qsizetype> now = Refusals();
            for (qsizetype s = 0; s < now.size(); ++s)
                if (now[s] <= refusedBefore[s] && running[s]->state() != QProcess::NotRunning)
                    return false;
            return true;
        })) << "a station went on without the files";
        EXPECT_FALSE(QFile::exists(File())) << "no station wrote its copy back";
        Restore(backup);
    });
    ASSERT_EQ(run.numbers.size(), 3 * Rounds);
    ExpectEachNumberOnce(run.numbers);
    const auto after = Station();
    for (const qint32 id : run.added)
        EXPECT_GE(after->DataSet().FindId(id), 0) << "product " << id << " was lost";
}

TEST_F(StationsAndAHand, AnOldCopyRestoredBetweenStationsRunsRepeatsNoNumberAndIsJournaled)
{
    // The copy as the day began, put back after a few hundred vouchers; then the stations
    // go on. (Put back while they run, a copy can wait long for its turn at the lock: the
    // running station is covered in-process above.)
    const QString old = SaveCopy("velho.xml");
    Run run = RunStations(70, [] {});
    Restore(old);
    const Run after = RunStations(30, [] {});
    run.numbers += after.numbers;
    ASSERT_EQ(run.numbers.size(), 3 * 100);
    ExpectEachNumberOnce(run.numbers);
    const QVector<JournalEvent> raised = Journaled(JournalKind::Elevado);
    ASSERT_EQ(raised.size(), 1) << "the raise of the counter is on record, once";
    EXPECT_EQ(raised[0].first, 41);
    EXPECT_EQ(raised[0].last, 41 + 3 * 70);
    EXPECT_EQ(CounterOnDisk(File(), PastelId),
              *std::max_element(run.numbers.cbegin(), run.numbers.cend()));
}

} // namespace
