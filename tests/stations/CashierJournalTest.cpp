#include "LoopbackSink.h"
#include "TempAppDir.h"
#include "WaitFor.h"
#include "common/CodePage.h"
#include "dataset/CashierPeriod.h"
#include "dataset/CatalogueFile.h"
#include "journal/Journal.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Stations of one cashier as processes of their own on one folder, each printing to a
// network printer of its own: what the printers put on paper, the month's journal and the
// report made from it must tell the same story.
namespace {

constexpr qint32 PastelId = 101010100; // counter 41 in the test catalogue, R$ 1.234,50
constexpr qint32 QueijoId = 101010200; // counter 0, R$ 4,50
const QMap<qint32, qint64> Prices = {{PastelId, 12345000}, {QueijoId, 45000}};
const QMap<qint32, qint64> StartCounters = {{PastelId, 41}, {QueijoId, 0}};

int ListenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A network receipt printer on 127.0.0.1, one connection per voucher. Every resetEvery-th
// connection it resets after a few bytes, as a printer switched off in the middle of a
// voucher; with resetEvery 0 it never does. silent: it takes connections and never reads
// them, as a printer jammed for good. Only whole vouchers count as on paper.
class ShopPrinter
{
public:
    explicit ShopPrinter(int resetEvery, bool silent = false)
        : m_resetEvery(resetEvery), m_silent(silent)
    {
        m_listener = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~ShopPrinter() { Stop(); }
    int port() const { return m_port; }
    int connections() const { return m_connections; }
    // The vouchers on paper, in the order they printed; the printer is switched off first,
    // so that none is still arriving.
    QList<QByteArray> Vouchers()
    {
        Stop();
        return m_vouchers;
    }

private:
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
        for (const int client : m_held)
            ::close(client);
    }
    void Run()
    {
        for (;;) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client == -1)
                return;
            const int number = ++m_connections;
            if (m_silent) {
                m_held << client;
                continue;
            }
            const bool reset = m_resetEvery > 0 && number % m_resetEvery == 0;
            QByteArray stream;
            char buffer[4096];
            ssize_t got;
            while ((reset ? stream.size() < 16 : true) &&
                   (got = ::read(client, buffer, reset ? 16 - stream.size() : sizeof buffer)) > 0)
                stream.append(buffer, got);
            if (reset) {
                const linger now{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            } else {
                m_vouchers << stream; // before the close that tells the station it printed
            }
            ::close(client);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    int m_resetEvery;
    bool m_silent;
    std::atomic<int> m_connections{0};
    QList<QByteArray> m_vouchers;
    QList<int> m_held;
    std::thread m_thread;
};

// A voucher as the printer took it, or as the journal says it printed.
struct Printed
{
    qint32 id = 0;
    qint64 number = 0;
    bool operator==(const Printed&) const = default;
};

void PrintTo(const QList<Printed>& printed, std::ostream* out)
{
    for (const Printed& p : printed)
        *out << p.id << ":" << p.number << " ";
}

Printed ReadVoucher(const QByteArray& stream)
{
    static const QRegularExpression number(QStringLiteral("VALE N°: (\\d+) - \\d{3}/\\d{3}"));
    const QString text = CodePageToWide(stream, CP_IBM860);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    Printed voucher;
    if (lines.contains(QStringLiteral("PASTEL")))
        voucher.id = PastelId;
    else if (!lines.filter(QRegularExpression(QStringLiteral("^PÃO DE QUEIJO"))).isEmpty())
        voucher.id = QueijoId;
    const QRegularExpressionMatch match = number.match(text);
    if (match.hasMatch())
        voucher.number = match.captured(1).toLongLong();
    return voucher;
}

// An issue as a station told it.
struct StationIssue
{
    qint32 id = 0;
    qint64 first = 0;
    int quantity = 0;
    int printed = 0;
    bool cancelled = false;
    bool failed = false;
};

QList<StationIssue> ReadIssues(const QByteArray& output)
{
    QList<StationIssue> issues;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 7 && f[0] == "I")
            issues << StationIssue{f[1].toInt(), f[2].toLongLong(), f[3].toInt(),
                                   f[4].toInt(), f[5] == "1",       f[6] == "1"};
    }
    return issues;
}

// What the journal says of the numbers: each product's numbers used in every stretch between
// counter resets (a close is one too), printed, cancelled, or stopped by a failure and not
// given back, in the stretch of their reservation, which the outcome may follow only after a
// reset; and each station's vouchers printed, in order.
struct JournalStory
{
    struct Stretches
    {
        QList<QList<qint64>> used{{}};
        QList<qint64> counterAtReset;
    };
    QMap<qint32, Stretches> stretches;
    QMap<QString, QList<Printed>> printed;
};

JournalStory ReadStory(const QVector<JournalEvent>& events)
{
    struct Open
    {
        qint32 id = 0;
        int stretch = 0;
        qint64 first = 0;
        qint64 last = 0;
        qint64 givenBackFrom = 0; // 0 while none
    };
    QMap<QString, Open> open; // each station's reservation that awaits its outcome
    JournalStory story;
    const auto use = [&](const QString& station, qint64 first, qint64 last) {
        const Open& r = open[station];
        EXPECT_TRUE(r.first <= first && last <= r.last) << station.toStdString();
        for (qint64 n = first; n <= last && (!r.givenBackFrom || n < r.givenBackFrom); ++n)
            story.stretches[r.id].used[r.stretch] << n;
    };
    for (const JournalEvent& e : events) {
        const JournalKind kind = e.kind;
        if (kind == JournalKind::Reserva) {
            open[e.station] = {e.product.id, int(story.stretches[e.product.id].used.size() - 1),
                               e.first, e.last, 0};
        } else if (kind == JournalKind::Devolvido) {
            EXPECT_EQ(e.last, open[e.station].last) << "the end of an issue goes back";
            open[e.station].givenBackFrom = e.first;
        } else if (kind == JournalKind::Impresso) {
            use(e.station, e.first, e.last);
            for (qint64 n = e.first; n <= e.last; ++n)
                story.printed[e.station] << Printed{e.product.id, n};
        } else if (kind == JournalKind::Cancelado || kind == JournalKind::Falha) {
            use(e.station, e.first, e.last);
        } else if (kind == JournalKind::Zerado || kind == JournalKind::Fechamento) {
            // One line per product, so each line ends that product's stretch.
            story.stretches[e.product.id].counterAtReset << e.last;
            story.stretches[e.product.id].used << QList<qint64>();
        } else if (kind == JournalKind::Reducao) {
            // A close's number and grand total: no voucher.
        } else {
            ADD_FAILURE() << "unexpected event " << JournalKinds::Spelling(kind).toStdString();
        }
    }
    return story;
}

class CashierStations : public ::testing::Test
{
protected:
    void SetUp() override { dir.copyData("e2e/Produtos.xml", "Produtos.xml"); }

    // The computer's settings file sends its vouchers to printer, a network printer that
    // is not asked for its status.
    void GivePrinter(const QString& computer, int printerPort) const
    {
        dir.write(computer.left(1).toUpper() + computer.mid(1) + ".ini",
                  QStringLiteral("[Config]\r\nDispositivoCOM1=tcp://127.0.0.1:%1\r\nPrnTipo=1\r\n"
                                 "PrnPorta=COM1\r\nPrnImpressora=0\r\nPrnStatus=Não\r\n")
                      .arg(printerPort)
                      .toUtf8());
    }
    std::unique_ptr<QProcess> Start(const QStringList& args) const
    {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(CATALOGUE_STATION),
                       QStringList{dir.file("Produtos.xml")} + args);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }
    QString JournalPath() const { return Journal::FileFor(dir.path(), QDate::currentDate()); }

    // Every line of the journal but a torn last one reads back as an event.
    void ExpectNoTornLine(QVector<JournalEvent>* events) const
    {
        QByteArray bytes = dir.read(QFileInfo(JournalPath()).fileName());
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF" + Journal::Header()));
        const qsizetype wholeLines = bytes.count("\r\n");
        *events = Journal::Read(JournalPath());
        EXPECT_EQ(events->size(), wholeLines - 1) << "a line that does not read back";
    }

    TempAppDir dir;
};

TEST_F(CashierStations, PrintersJournalAndReportAgreeOnEveryVoucherAcrossResetsAndCloses)
{
    constexpr int Stations = 3;
    constexpr int Rounds = 45;
    const int unplugged = ClosedLoopbackPort();
    std::vector<std::unique_ptr<ShopPrinter>> printers;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int s = 0; s < Stations; ++s) {
        // Each printer resets at another pace, so that issues stop at every position.
        printers.push_back(std::make_unique<ShopPrinter>(4 + s));
        const QString computer = QStringLiteral("caixa%1").arg(s + 1, 2, 10, QLatin1Char('0'));
        GivePrinter(computer, printers.back()->port());
        running.push_back(Start({"cashier", computer, QString::number(Rounds),
                                 QString::number(7919 * (s + 1)), QString::number(unplugged)}));
    }

    QMap<QString, QList<Printed>> onPaper;     // by station, as its printer took them
    QMap<QString, QList<StationIssue>> issued; // by station, as it told
    for (int s = 0; s < Stations; ++s) {
        QProcess& station = *running[s];
        ASSERT_TRUE(station.waitForFinished(120000));
        const QByteArray said = station.readAllStandardError();
        ASSERT_EQ(station.exitCode(), 0) << said.toStdString();
        const QString name = QStringLiteral("CAIXA%1").arg(s + 1, 2, 10, QLatin1Char('0'));
        issued[name] = ReadIssues(station.readAllStandardOutput());
        for (const QByteArray& voucher : printers[s]->Vouchers())
            onPaper[name] << ReadVoucher(voucher);
    }

    QVector<JournalEvent> events;
    ExpectNoTornLine(&events);
    const JournalStory story = ReadStory(events);

    // Between two resets each number is used once, none skipped: given back numbers print
    // again, the rest stays on record.
    const CatalogueFile catalogue = ReadCatalogueFile(dir.file("Produtos.xml"));
    ASSERT_EQ(catalogue.records.size(), 2);
    QMap<qint32, JournalStory::Stretches> stretches = story.stretches;
    for (const TProductRecord& record : catalogue.records) {
        JournalStory::Stretches& s = stretches[record.id];
        s.counterAtReset << record.contador;
        for (int i = 0; i < s.used.size(); ++i) {
            std::sort(s.used[i].begin(), s.used[i].end());
            QList<qint64> expected;
            for (qint64 n = i == 0 ? StartCounters[record.id] + 1 : 1; n <= s.counterAtReset[i];
                 ++n)
                expected << n;
            EXPECT_EQ(s.used[i], expected) << "product " << record.id << ", stretch " << i;
        }
    }

    // What each printer put on paper is what the journal says that station printed, in
    // the same order; what the station was told printed is the same count.
    QMap<qint32, qint64> printedOf;
    int cancelledNumbers = 0;
    int resets = 0;
    for (auto station = onPaper.cbegin(); station != onPaper.cend(); ++station) {
        EXPECT_EQ(station.value(), story.printed.value(station.key()))
            << station.key().toStdString();
        int told = 0;
        for (const StationIssue& issue : issued[station.key()]) {
            told += issue.printed;
            if (issue.cancelled)
                cancelledNumbers += issue.quantity;
        }
        EXPECT_EQ(told, station.value().size()) << station.key().toStdString();
        for (const Printed& voucher : station.value())
            ++printedOf[voucher.id];
    }
    int failedIssues = 0;
    for (const QList<StationIssue>& issues : std::as_const(issued))
        for (const StationIssue& issue : issues)
            failedIssues += issue.failed ? 1 : 0;
    for (const JournalStory::Stretches& s : std::as_const(stretches))
        resets += int(s.counterAtReset.size()) - 1;
    // The draws are fixed: a run that met no failure or no reset proves less than it should.
    EXPECT_GT(printedOf[PastelId], 0);
    EXPECT_GT(printedOf[QueijoId], 0);
    EXPECT_GT(failedIssues, 0);
    EXPECT_GT(resets, 0);

    // The report over every period adds up to what is on paper, at the catalogue's prices.
    const QVector<CashierPeriod> periods =
        CashierPeriods::FromEvents(events, QDateTime::currentDateTime());
    qint64 vouchers = 0;
    qint64 amount = 0;
    int reportedCancelled = 0;
    for (const CashierPeriod& period : periods) {
        vouchers += period.vouchers;
        amount += period.amount;
        for (const UnprintedNumbers& u : period.unprinted) {
            EXPECT_NE(u.reason, UnprintedNumbers::Reason::NoRecord)
                << "every station said what came of its numbers: " << u.station.toStdString() << " "
                << u.first << ".." << u.last;
            if (u.reason == UnprintedNumbers::Reason::Cancelled)
                reportedCancelled += int(u.last - u.first + 1);
        }
    }
    EXPECT_EQ(vouchers, printedOf[PastelId] + printedOf[QueijoId]);
    EXPECT_EQ(amount,
              printedOf[PastelId] * Prices[PastelId] + printedOf[QueijoId] * Prices[QueijoId]);
    EXPECT_EQ(reportedCancelled, cancelledNumbers);
}

TEST_F(CashierStations, AStationKilledWhilePrintingLeavesItsNumbersUnprintedWithoutRecord)
{
    ShopPrinter jammed(0, true);
    GivePrinter("caixa02", jammed.port());
    auto station = Start({"issue", "caixa02", QString::number(PastelId), "5"});
    // The numbers are taken and on record before the first voucher goes to the printer.
    WaitFor([&] { return jammed.connections() > 0; }, std::chrono::seconds(30));
    ASSERT_GT(jammed.connections(), 0) << station->readAllStandardError().toStdString();
    station->kill(); // SIGKILL: nothing of the station's runs after it
    ASSERT_TRUE(station->waitForFinished(10000));

    QVector<JournalEvent> events;
    ExpectNoTornLine(&events);
    const CashierPeriod period = CashierPeriods::Current(dir.path(), QDateTime::currentDateTime());
    ASSERT_EQ(period.unprinted.size(), 1);
    const UnprintedNumbers& lost = period.unprinted[0];
    EXPECT_EQ(lost.reason, UnprintedNumbers::Reason::NoRecord);
    EXPECT_EQ(lost.station, "CAIXA02");
    EXPECT_EQ(lost.product.id, PastelId);
    EXPECT_EQ(lost.first, 42);
    EXPECT_EQ(lost.last, 46);
    EXPECT_EQ(period.vouchers, 0);
    EXPECT_EQ(period.amount, 0);
    EXPECT_TRUE(period.printed.isEmpty());

    // The next station appends after it and takes the numbers that follow.
    ShopPrinter printer(0);
    GivePrinter("caixa03", printer.port());
    auto next = Start({"issue", "caixa03", QString::number(PastelId), "2"});
    ASSERT_TRUE(next->waitForFinished(30000));
    ASSERT_EQ(next->exitCode(), 0) << next->readAllStandardError().toStdString();
    QList<Printed> paper;
    for (const QByteArray& voucher : printer.Vouchers())
        paper << ReadVoucher(voucher);
    EXPECT_EQ(paper, (QList<Printed>{{PastelId, 47}, {PastelId, 48}}));

    ExpectNoTornLine(&events);
    const CashierPeriod after = CashierPeriods::Current(dir.path(), QDateTime::currentDateTime());
    EXPECT_EQ(after.vouchers, 2);
    EXPECT_EQ(after.amount, 2 * Prices[PastelId]);
    ASSERT_EQ(after.unprinted.size(), 1);
    EXPECT_EQ(after.unprinted[0].reason, UnprintedNumbers::Reason::NoRecord);
    EXPECT_EQ(after.unprinted[0].first, 42);
    EXPECT_EQ(after.unprinted[0].last, 46);
}

// A sale is found after a station was killed between its record and its first voucher as an
// issue is: its numbers used without record, out of the total, and its money kept, paid and
// not on paper.
TEST_F(CashierStations, AStationKilledBetweenASalesRecordAndItsFirstVoucherLeavesItFound)
{
    ShopPrinter jammed(0, true);
    GivePrinter("caixa02", jammed.port());
    auto station =
        Start({"sell", "caixa02", QString::number(PastelId), "2", QString::number(QueijoId), "1"});
    const bool recorded = WaitFor(
        [&] {
            QFile file(JournalPath());
            const QByteArray journal = file.open(QIODevice::ReadOnly) ? file.readAll() : "";
            return journal.contains(";Venda;") && journal.count(";Reserva;") == 2;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(recorded) << station->readAllStandardError().toStdString();
    station->kill(); // SIGKILL: nothing of the station's runs after it
    ASSERT_TRUE(station->waitForFinished(10000));

    QVector<JournalEvent> events;
    ExpectNoTornLine(&events);
    const qint64 total = 2 * Prices[PastelId] + Prices[QueijoId];
    const CashierPeriod period = CashierPeriods::Current(dir.path(), QDateTime::currentDateTime());
    ASSERT_EQ(period.unprinted.size(), 2);
    for (const UnprintedNumbers& lost : period.unprinted) {
        EXPECT_EQ(lost.reason, UnprintedNumbers::Reason::NoRecord);
        EXPECT_EQ(lost.station, "CAIXA02");
    }
    EXPECT_EQ(period.unprinted[0].product.id, PastelId);
    EXPECT_EQ(period.unprinted[0].first, 42);
    EXPECT_EQ(period.unprinted[0].last, 43);
    EXPECT_EQ(period.unprinted[1].product.id, QueijoId);
    EXPECT_EQ(period.unprinted[1].first, 1);
    EXPECT_EQ(period.vouchers, 0);
    ASSERT_EQ(period.payments.size(), 1);
    EXPECT_EQ(period.payments[0].paid.cash, total);
    EXPECT_EQ(period.payments[0].PaidUnprinted(), total);

    // The next sale takes the numbers that follow, and the sale's number after it.
    ShopPrinter printer(0);
    GivePrinter("caixa03", printer.port());
    auto next =
        Start({"sell", "caixa03", QString::number(PastelId), "1", QString::number(QueijoId), "1"});
    ASSERT_TRUE(next->waitForFinished(30000));
    ASSERT_EQ(next->exitCode(), 0) << next->readAllStandardError().toStdString();
    EXPECT_EQ(next->readAllStandardOutput().trimmed(), "S 2 2")
        << next->readAllStandardError().toStdString();
    QList<Printed> paper;
    for (const QByteArray& voucher : printer.Vouchers())
        if (const Printed p = ReadVoucher(voucher); p.number > 0)
            paper << p;
    EXPECT_EQ(paper, (QList<Printed>{{PastelId, 44}, {QueijoId, 2}}));
}

} // namespace
