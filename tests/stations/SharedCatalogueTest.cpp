#include "TempAppDir.h"
#include "Unprivileged.h"
#include "WaitFor.h"
#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "dataset/CatalogueFile.h"
#include "dataset/CatalogueLock.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr qint32 PastelId = 101010100; // counter 41 in the test catalogue

class SharedCatalogue : public ::testing::Test
{
protected:
    void SetUp() override { dir.copyData("e2e/Produtos.xml", "Produtos.xml"); }
    void TearDown() override
    {
        CatalogueLock::SetWaitLimit({});
        SetAtomicFaultHook(nullptr);
    }
    QString File() const { return dir.file("Produtos.xml"); }
    // A station of its own on the same file, as another computer would be.
    std::unique_ptr<ProductCatalogue> Station() const
    {
        auto station = std::make_unique<ProductCatalogue>();
        station->Open(File());
        return station;
    }
    static ProductCatalogue::RowRef Pastel() { return {0, true, PastelId}; }
    // Whether the thread tid of this process is, within a few seconds, asleep in fcntl: in
    // the lock's line rather than between two tries.
    static bool AsleepInLockWait(const std::atomic<pid_t>& tid)
    {
        return WaitFor([&] {
            QFile syscall(QStringLiteral("/proc/self/task/%1/syscall").arg(tid.load()));
            return tid != 0 && syscall.open(QIODevice::ReadOnly) &&
                   syscall.readAll().startsWith(QByteArray::number(SYS_fcntl) + ' ');
        });
    }
    static qint32 Counter(ProductCatalogue& station, qint32 id)
    {
        const int row = station.DataSet().FindId(id);
        return row < 0 ? -1 : station.DataSet().Record(row).contador;
    }
    std::unique_ptr<QProcess> StartStation(const QStringList& args) const
    {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(CATALOGUE_STATION), QStringList{File()} + args);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // Appends count filler products to the file, as a larger shop's catalogue.
    void AddProducts(int count) const
    {
        TProductDataSet set;
        set.Load(ReadCatalogueFile(File()).records);
        for (int i = 0; i < count; ++i) {
            set.Append();
            set.SetAsInteger(ProductField::Id, 200000000 + i);
            set.SetAsString(ProductField::Produto, QStringLiteral("Produto de estoque %1").arg(i));
            set.SetAsFloat(ProductField::Preco, 2.5);
            set.Post();
        }
        WriteCatalogueFile(File(), set.Records());
    }
    // Runs stations processes at once, each issuing one voucher of the pastel and adding a
    // product rounds times; then every number must have been given once and every product
    // kept. products is how many the file held before.
    void RunStations(const QString& mode, int stations, int rounds, int products,
                     bool gapsAllowed = false) const
    {
        std::vector<std::unique_ptr<QProcess>> running;
        for (int s = 0; s < stations; ++s)
            running.push_back(
                StartStation({mode, QString::number(PastelId), QString::number(rounds),
                              QStringLiteral("Estação%1").arg(s)}));
        QList<qint64> numbers;
        QSet<qint32> added;
        for (auto& station : running) {
            ASSERT_TRUE(station->waitForFinished(300000));
            const QByteArray said = station->readAllStandardError();
            EXPECT_EQ(station->exitCode(), 0) << said.toStdString();
            std::printf("station: %s", said.constData());
            for (const QByteArray& line : station->readAllStandardOutput().split('\n')) {
                if (line.startsWith("N "))
                    numbers << line.mid(2).toLongLong();
                else if (line.startsWith("P "))
                    added << line.mid(2).toInt();
            }
        }

        ASSERT_EQ(numbers.size(), stations * rounds);
        std::sort(numbers.begin(), numbers.end());
        for (int i = 0; i < numbers.size(); ++i) {
            if (gapsAllowed)
                ASSERT_TRUE(i == 0 || numbers[i] > numbers[i - 1])
                    << "every number once, but " << numbers[i] << " was printed twice";
            else
                ASSERT_EQ(numbers[i], 42 + i) << "every number exactly once, none skipped";
        }
        EXPECT_EQ(added.size(), stations * rounds)
            << "every station's products got Ids of their own";

        // Every number taken is in the journal once, written in the same transaction; a
        // reservation whose catalogue write was refused is marked undone after it.
        QMap<qint64, int> journaled;
        for (const JournalEvent& event :
             Journal::Read(Journal::FileFor(dir.path(), QDate::currentDate()))) {
            const int sign = event.kind == JournalKind::Reserva                       ? 1
                             : event.detail == QStringLiteral("não gravado: Reserva") ? -1
                                                                                      : 0;
            for (qint64 n = event.first; sign && n <= event.last; ++n)
                journaled[n] += sign;
        }
        for (const qint64 n : numbers)
            EXPECT_EQ(journaled.take(n), 1) << "number " << n;
        for (auto left = journaled.cbegin(); left != journaled.cend(); ++left)
            EXPECT_EQ(left.value(), 0) << "number " << left.key() << " never printed";

        const auto after = Station();
        if (gapsAllowed)
            EXPECT_EQ(Counter(*after, PastelId), numbers.last());
        else
            EXPECT_EQ(Counter(*after, PastelId), 41 + stations * rounds);
        EXPECT_EQ(after->DataSet().RecordCount(), products + stations * rounds);
        for (qint32 id : added)
            EXPECT_GE(after->DataSet().FindId(id), 0) << "product " << id << " was lost";
    }

    TempAppDir dir;
};

TEST_F(SharedCatalogue, ProcessesIssuingAndAddingAtOnceNeverShareANumberNorLoseAProduct)
{
    RunStations("mixed", 3, 40, 2);
}

TEST_F(SharedCatalogue, ALockFileDeletedAgainAndAgainCostsRefusedChangesNeverANumberTwice)
{
    AddProducts(2000); // long enough a write for the transactions to overlap the deletions
    const QByteArray lockFile = QFile::encodeName(CatalogueLock::LockFileFor(File()));
    // Deleted and made again every few milliseconds for a while; the stations try every
    // refused change again, and finish once the hand in the folder stops.
    std::thread vandal([&] {
        // The deletions stop after four seconds, so the stations' repeated attempts can succeed in
        // the end.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (std::chrono::steady_clock::now() < end) {
            ::unlink(lockFile.constData());
            // After the unlink this normally makes a different file under the same name, while a
            // station may still have the deleted one open. Without O_EXCL, a lock file a station
            // has already made again is simply opened.
            const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // A change whose lock file went away under it is undone in the journal while other
    // stations write there too: its undo may not be told apart, and its numbers are skipped.
    RunStations("retry", 3, 25, 2002, true);
    // Must be reached before the thread object goes, as destroying a joinable std::thread ends the
    // program. A failed ASSERT inside RunStations returns only from RunStations, so the join still
    // happens.
    vandal.join();
}

TEST_F(SharedCatalogue, ALockHeldElsewhereRefusesTheChangeAndAKilledHolderBlocksNobody)
{
    const auto station = Station();
    const QByteArray before = dir.read("Produtos.xml");
    auto holder = StartStation({"hold"});
    ASSERT_TRUE(holder->waitForReadyRead(10000));
    ASSERT_EQ(holder->readLine().trimmed(), "held");

    CatalogueLock::SetWaitLimit(std::chrono::milliseconds(300));
    try {
        station->SaveProduct(QStringLiteral("Caldo de Cana"), 5, QTime(9, 0));
        FAIL() << "the change went through a held lock";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("em uso em outro computador")))
            << error.message().toStdString();
    }
    EXPECT_THROW(station->Reserve(Pastel(), 2), AppError);
    EXPECT_EQ(dir.read("Produtos.xml"), before);
    EXPECT_EQ(station->DataSet().RecordCount(), 2) << "the refused product is not shown either";
    EXPECT_EQ(Counter(*station, PastelId), 41);

    holder->kill(); // SIGKILL: the holder never unlocks by itself
    ASSERT_TRUE(holder->waitForFinished(10000));
    EXPECT_EQ(station->Reserve(Pastel(), 2).vouchers.first, 42);
    EXPECT_TRUE(dir.read("Produtos.xml").contains("Contador=\"43\""));
    EXPECT_TRUE(QFile::permissions(CatalogueLock::LockFileFor(File())) & QFileDevice::WriteOther)
        << "the stations' users differ on a file server, and each must lock";
}

// The station waits in the lock's line, asleep in the kernel, rather than asking again now and
// then: it must wake when the holder goes, and its limit must still end the wait, also on a
// thread that blocks every signal.
TEST_F(SharedCatalogue, AStationWaitingInLineTakesTheLockWhenTheHolderGoesOrGivesUpAtItsLimit)
{
    const struct
    {
        const char* name;
        std::chrono::milliseconds limit;
        bool holderGoes;
    } cases[] = {
        {"the holder goes while the station waits", std::chrono::seconds(60), true},
        {"the limit comes first", std::chrono::milliseconds(300), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto station = Station();
        auto holder = StartStation({"hold"});
        ASSERT_TRUE(holder->waitForReadyRead(10000));
        ASSERT_EQ(holder->readLine().trimmed(), "held");
        CatalogueLock::SetWaitLimit(c.limit);

        std::atomic<pid_t> waiter{0};
        std::future<QString> outcome = std::async(std::launch::async, [&] {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            waiter = gettid();
            try {
                return QString::number(station->Reserve(Pastel(), 1).vouchers.first);
            } catch (const AppError& error) {
                return error.message();
            }
        });
        if (c.holderGoes) {
            EXPECT_TRUE(AsleepInLockWait(waiter)) << "the station never waited in the lock's line";
            holder->kill();
        }
        const bool ended = outcome.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        holder->kill();
        ASSERT_TRUE(holder->waitForFinished(10000));
        ASSERT_TRUE(ended) << "the wait did not end";
        const QString said = outcome.get();
        if (c.holderGoes)
            EXPECT_EQ(said, QStringLiteral("42"));
        else
            EXPECT_TRUE(said.contains(QStringLiteral("em uso em outro computador")))
                << said.toStdString();
    }
}

// A holder that asks again right after letting go would find the lock free before the woken
// stations get to it; it has its turn after the stations that asked before it, and those
// have theirs in the order they asked.
TEST_F(SharedCatalogue, StationsWaitingForTheLockHaveItInTheOrderTheyAsked)
{
    CatalogueLock::SetWaitLimit(std::chrono::seconds(60));
    const auto holder = Station();
    constexpr int Waiting = 3;
    std::vector<std::unique_ptr<ProductCatalogue>> stations;
    std::vector<std::unique_ptr<std::atomic<pid_t>>> threads;
    std::vector<std::future<qint64>> numbers;
    for (int i = 0; i < Waiting; ++i) {
        stations.push_back(Station());
        threads.push_back(std::make_unique<std::atomic<pid_t>>(0));
    }
    // While the holder's change is being written, the others ask one after another.
    std::atomic<bool> once{true};
    SetAtomicFaultHook([&](AtomicStep step) {
        if (step != AtomicStep::Commit || !once.exchange(false))
            return false;
        for (int i = 0; i < Waiting; ++i) {
            numbers.push_back(std::async(
                std::launch::async, [&station = *stations[size_t(i)], &tid = *threads[size_t(i)]] {
                    tid = gettid();
                    try {
                        return station.Reserve(Pastel(), 1).vouchers.first;
                    } catch (const AppError&) {
                        return qint64(-1);
                    }
                }));
            EXPECT_TRUE(AsleepInLockWait(*threads[size_t(i)]))
                << "station " << i << " never waited";
        }
        return false;
    });
    EXPECT_EQ(holder->Reserve(Pastel(), 1).vouchers.first, 42);
    const qint64 again = holder->Reserve(Pastel(), 1).vouchers.first;
    for (int i = 0; i < Waiting; ++i) {
        ASSERT_EQ(numbers[size_t(i)].wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(numbers[size_t(i)].get(), 43 + i) << "station " << i << " out of turn";
    }
    SetAtomicFaultHook(nullptr);
    EXPECT_EQ(again, 43 + Waiting) << "the holder went before the stations in line";
}

TEST_F(SharedCatalogue, NumbersComeFromTheFileNotFromAStaleCopy)
{
    const auto a = Station();
    const auto b = Station();
    EXPECT_EQ(a->Reserve(Pastel(), 2).vouchers.first, 42);
    EXPECT_EQ(b->Reserve(Pastel(), 3).vouchers.first, 44) << "b still held counter 41 in memory";
    EXPECT_EQ(a->Reserve(Pastel(), 1).vouchers.first, 47);
    EXPECT_EQ(Counter(*a, PastelId), 47);
    EXPECT_EQ(Station()->DataSet().Record(0).contador, 47);
}

TEST_F(SharedCatalogue, AFileThatLooksAsBeforeIsReadAgainWhenAnotherStationWroteIt)
{
    const auto a = Station();
    const auto b = Station();
    EXPECT_EQ(b->Reserve(Pastel(), 1).vouchers.first, 42);
    // What b last wrote, kept alive so that its inode can come back, as a freed inode does.
    const QByteArray file = QFile::encodeName(File());
    const QByteArray kept = QFile::encodeName(dir.file("kept"));
    ASSERT_EQ(::link(file.constData(), kept.constData()), 0);
    struct stat before
    {};
    ASSERT_EQ(::stat(file.constData(), &before), 0);

    EXPECT_EQ(a->Reserve(Pastel(), 2).vouchers.first, 43);
    // a's file in b's old inode, with b's size and time: to b it looks unchanged.
    const QByteArray written = dir.read("Produtos.xml");
    ASSERT_EQ(written.size(), before.st_size);
    QFile old(dir.file("kept"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_EQ(old.write(written), written.size());
    old.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, kept.constData(), times, 0), 0);
    ASSERT_EQ(::rename(kept.constData(), file.constData()), 0);

    b->Synchronize();
    EXPECT_EQ(Counter(*b, PastelId), 44) << "what a report of b's would show";
    EXPECT_EQ(b->Reserve(Pastel(), 1).vouchers.first, 45) << "43 and 44 were a's";
}

TEST_F(SharedCatalogue, UnprintedNumbersGoBackOnlyWhileNobodyTookNumbersAfterThem)
{
    const auto a = Station();
    const auto b = Station();
    const auto alone = a->Reserve(Pastel(), 3); // 42..44
    a->GiveBack(alone, 1);
    EXPECT_EQ(Counter(*b, PastelId), 41) << "b has not looked yet";
    b->Refresh();
    EXPECT_EQ(Counter(*b, PastelId), 42);

    const auto first = a->Reserve(Pastel(), 3); // 43..45
    EXPECT_EQ(b->Reserve(Pastel(), 1).vouchers.first, 46);
    a->GiveBack(first, 0);
    EXPECT_EQ(Counter(*a, PastelId), 46) << "43 to 45 stay used: a gap, never a repeat";
    EXPECT_EQ(a->Reserve(Pastel(), 1).vouchers.first, 47);

    // The counter is back where the reservation left it, but through other numbers.
    const auto second = a->Reserve(Pastel(), 2); // 48..49
    b->ResetCounters();
    b->Reserve(Pastel(), 49);
    a->GiveBack(second, 0);
    EXPECT_EQ(Counter(*a, PastelId), 49) << "1 to 49 were printed after the reset";
}

TEST_F(SharedCatalogue, ChangesOfOneStationAreSeenByTheOtherFollowingTheCurrentProduct)
{
    const auto a = Station();
    const auto b = Station();
    // a stands on the second product, Id 101010200. b then deletes the first and adds one at the
    // end, so the row count is 2 again and only the Ids show the change.
    a->DataSet().SetRecNo(1);
    EXPECT_FALSE(a->Refresh()) << "nothing changed yet";

    b->DataSet().SetRecNo(0);
    b->DeleteCurrent();
    const qint32 added = b->SaveProduct(QStringLiteral("Caldo de Cana"), 5, QTime(9, 0));
    ASSERT_TRUE(a->Refresh());
    ASSERT_EQ(a->DataSet().RecordCount(), 2);
    EXPECT_EQ(a->DataSet().RecNo(), 0) << "the current product moved up a row";
    EXPECT_EQ(a->DataSet().AsInteger(ProductField::Id), 101010200);
    EXPECT_EQ(a->DataSet().Record(1).id, added);
}

TEST_F(SharedCatalogue, AProductGoneElsewhereIsNeitherSavedNorDeletedNorNumbered)
{
    const auto a = Station();
    const auto b = Station();
    a->DataSet().SetRecNo(0);
    // Loads the product while it still exists in a's copy, so that the save and the delete below
    // refer to one that b has since removed.
    a->LoadCurrent();
    b->DataSet().SetRecNo(0);
    b->DeleteCurrent();
    const QByteArray before = dir.read("Produtos.xml");

    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"save", [&] { a->SaveProduct(QStringLiteral("Pastel de Queijo"), 7, QTime(9, 0)); }},
        {"delete", [&] { a->DeleteLoaded(); }},
        {"issue", [&] { a->Reserve(Pastel(), 1); }},
        {"delete from the grid", [&] { a->DeleteRecord(Pastel()); }},
    };
    // The file is compared after each change, so a wrong write is reported under the name of the
    // change that made it.
    for (const auto& c : changes) {
        try {
            c.change();
            ADD_FAILURE() << c.name << " went through";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), ProductCatalogue::ChangedElsewhereMessage()) << c.name;
        }
        EXPECT_EQ(dir.read("Produtos.xml"), before) << c.name;
    }
    // Although all four changes were refused, a has taken in b's deletion and no longer shows the
    // product.
    EXPECT_EQ(a->DataSet().RecordCount(), 1);
}

TEST_F(SharedCatalogue, AReservationThatCannotBeWrittenLeavesFileAndRowsAsTheyWere)
{
    const auto a = Station();
    const QByteArray before = dir.read("Produtos.xml");
    SetAtomicFaultHook([](AtomicStep step) { return step == AtomicStep::Sync; });
    EXPECT_THROW(a->Reserve(Pastel(), 3), AppError);
    EXPECT_THROW(a->SaveProduct(QStringLiteral("Caldo de Cana"), 5, QTime(9, 0)), AppError);
    SetAtomicFaultHook(nullptr);
    EXPECT_EQ(dir.read("Produtos.xml"), before);
    EXPECT_EQ(Counter(*a, PastelId), 41);
    EXPECT_EQ(a->DataSet().RecordCount(), 2);
    EXPECT_EQ(a->Reserve(Pastel(), 1).vouchers.first, 42);
}

TEST_F(SharedCatalogue, ACounterThatWouldPassTheLargestNumberIsRefusedBeforeAnythingPrints)
{
    const auto a = Station();
    a->Reserve(Pastel(), std::numeric_limits<qint32>::max() - 41 - 1);
    const QByteArray before = dir.read("Produtos.xml");
    EXPECT_THROW(a->Reserve(Pastel(), 2), AppError);
    EXPECT_EQ(dir.read("Produtos.xml"), before);
    EXPECT_EQ(a->Reserve(Pastel(), 1).vouchers.first, std::numeric_limits<qint32>::max());
}

TEST_F(SharedCatalogue, ADeletedCatalogueIsWrittenBackOnlyByTheStationThatWroteLast)
{
    const auto a = Station();
    const auto b = Station();
    EXPECT_EQ(a->Reserve(Pastel(), 2).vouchers.first, 42);
    EXPECT_EQ(b->Reserve(Pastel(), 1).vouchers.first, 44);
    ASSERT_TRUE(QFile::remove(File()));

    // a last read before b wrote: its copy would give 44 out again.
    try {
        a->Reserve(Pastel(), 1);
        FAIL() << "a stale copy was written back";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), a->MissingFileMessage());
    }
    EXPECT_THROW(a->SaveProduct(QStringLiteral("Caldo de Cana"), 5, QTime(9, 0)), AppError);
    EXPECT_FALSE(QFile::exists(File()));

    EXPECT_EQ(b->Reserve(Pastel(), 1).vouchers.first, 45) << "b's copy is the file that was lost";
    EXPECT_EQ(a->Reserve(Pastel(), 1).vouchers.first, 46);
}

TEST_F(SharedCatalogue, AFirstStartInAnEmptyFolderCreatesTheCatalogue)
{
    // A folder of its own, since the fixture's already holds a catalogue.
    TempAppDir empty;
    ProductCatalogue station;
    station.Open(empty.file("Produtos.xml"));
    station.SaveProduct(QStringLiteral("Caldo de Cana"), 5, QTime(9, 0));
    EXPECT_TRUE(empty.read("Produtos.xml").contains("Caldo de Cana"));
}

TEST_F(SharedCatalogue, ALockFileReplacedDuringAChangeRefusesTheWrite)
{
    const auto a = Station();
    const QByteArray before = dir.read("Produtos.xml");
    const QString lockFile = CatalogueLock::LockFileFor(File());
    SetAtomicFaultHook([&](AtomicStep step) {
        if (step == AtomicStep::Sync)
            QFile::remove(lockFile); // as a hand in the folder, while the lock is held
        return false;
    });
    try {
        a->Reserve(Pastel(), 1);
        FAIL() << "written without the lock";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().contains("Tente novamente")) << error.message().toStdString();
    }
    SetAtomicFaultHook(nullptr);
    EXPECT_EQ(dir.read("Produtos.xml"), before);
    EXPECT_EQ(Counter(*a, PastelId), 41);
    EXPECT_EQ(a->Reserve(Pastel(), 1).vouchers.first, 42);
}

// The hand comes after the writer's last look at its lock file and before its rename: the
// next station locks a new lock file at once, and only the catalogue still tells it to wait.
TEST_F(SharedCatalogue, AStationOnALockFileMadeAnewWaitsForTheChangeUnderTheOldOne)
{
    const auto a = Station();
    const auto b = Station();
    const QString lockFile = CatalogueLock::LockFileFor(File());
    const struct
    {
        const char* name;
        std::function<void()> change;
    } meanwhile[] = {
        {"issue", [&] { b->Reserve(Pastel(), 1); }},
        {"save", [&] { b->SaveProduct(QStringLiteral("Caldo de Cana"), 5, QTime(9, 0)); }},
    };
    CatalogueLock::SetWaitLimit(std::chrono::milliseconds(300));
    qint64 expected = 42;
    for (const auto& m : meanwhile) {
        SCOPED_TRACE(m.name);
        bool once = true;
        SetAtomicFaultHook([&](AtomicStep step) {
            if (step == AtomicStep::Commit && std::exchange(once, false)) {
                EXPECT_TRUE(QFile::remove(lockFile));
                try {
                    m.change();
                    ADD_FAILURE() << "changed while another station's change was being written";
                } catch (const AppError& error) {
                    EXPECT_TRUE(error.message().contains("em uso em outro computador"))
                        << error.message().toStdString();
                }
            }
            return false;
        });
        EXPECT_EQ(a->Reserve(Pastel(), 1).vouchers.first, expected++);
        SetAtomicFaultHook(nullptr);
        EXPECT_EQ(Counter(*Station(), PastelId), expected - 1);
        EXPECT_EQ(Station()->DataSet().RecordCount(), 2);
    }
    EXPECT_EQ(b->Reserve(Pastel(), 1).vouchers.first, expected) << "b read what a wrote";
    b->SaveProduct(QStringLiteral("Caldo de Cana"), 5, QTime(9, 0));
    EXPECT_EQ(Station()->DataSet().RecordCount(), 3);
    EXPECT_EQ(Counter(*Station(), PastelId), expected);
}

TEST_F(SharedCatalogue, AnotherUsersLinkInPlaceOfTheCatalogueOrItsLockIsNeverFollowed)
{
    TempAppDir elsewhere; // a folder only root may write
    elsewhere.write("bashrc", "mine");
    for (const QString name : {"Produtos.xml", "Produtos.xml.lock"}) {
        // One target exists and the other does not: following the link would overwrite the first
        // or create the second. With the two names this makes four cases.
        for (const QString target : {"bashrc", "created-by-the-link"}) {
            SCOPED_TRACE((name + " -> " + target).toStdString());
            // Opened while the real catalogue is still in place, so that the link is first met by
            // Reserve and not by Open.
            const auto a = Station();
            QFile::remove(dir.file(name));
            const std::string planted = PlantForeignLink(dir.file(name), elsewhere.file(target));
            // An empty answer means the link was planted, and one starting with skip: means it
            // cannot be done here. GTEST_SKIP returns from the whole test, not just from this
            // pass.
            if (planted.rfind("skip: ", 0) == 0)
                GTEST_SKIP() << planted;
            ASSERT_EQ(planted, "");
            try {
                a->Reserve(Pastel(), 1);
                ADD_FAILURE() << "went through the link";
            } catch (const AppError& error) {
                EXPECT_TRUE(error.message().contains("link simbólico de outro usuário") &&
                            error.message().contains(dir.file(name)))
                    << error.message().toStdString();
            }
            EXPECT_EQ(elsewhere.read("bashrc"), "mine");
            EXPECT_FALSE(QFile::exists(elsewhere.file("created-by-the-link")));
            // Removes the link itself, not its target, so that the fresh copy of the catalogue for
            // the next pass is not written through it.
            QFile::remove(dir.file(name));
            dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        }
    }
}

} // namespace
