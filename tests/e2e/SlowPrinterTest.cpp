#include "AppFixture.h"
#include "LoopbackSink.h"
#include "StatusPrinter.h"
#include "VoucherText.h"
#include "app/PrintProgress.h"
#include "common/CodePage.h"
#include "dataset/CashierPeriod.h"
#include "dataset/Journal.h"
#include "printui/PrnDialogo.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A network printer on a slow line: it takes one byte every few milliseconds and closes
// once the sender is done, so that each voucher takes a second or so. It answers no status
// request.
class SlowPrinter
{
public:
    SlowPrinter()
    {
        m_listener = ListenOnLoopback(m_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client == -1)
                    return;
                char byte = 0;
                int received = 0;
                while (read(client, &byte, 1) == 1) {
                    ++received;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                close(client);
                // A look at its status sends a few bytes; a voucher sends hundreds.
                if (received > 64)
                    ++m_vouchers;
            }
        });
    }
    ~SlowPrinter()
    {
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }
    int port() const { return m_port; }
    int vouchers() const { return m_vouchers; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_vouchers{0};
    std::thread m_thread;
};

class SlowPrinterTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        dir.write("Caixa01.ini",
                  QStringLiteral("[Config]\r\nDispositivoCOM1=tcp://127.0.0.1:%1\r\n")
                      .arg(printer.port())
                      .toLatin1());
        Start();
    }

    SlowPrinter printer;
};

// Counts the paints of a window.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(SlowPrinterTest, TheWindowKeepsPaintingWhileAVoucherPrintsAndCancelStopsAfterIt)
{
    PaintCounter counter;
    Frm().installEventFilter(&counter);
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    QString shownText;
    int paintsWhilePrinting = 0;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Frm().update(); // something to repaint, as a refresh of the grid would ask
        auto* progress = qobject_cast<TFrmProgresso*>(QApplication::activeModalWidget());
        if (!progress)
            return;
        if (shownAfter < 0) {
            shownAfter = clock.elapsed();
            shownText = progress->LblFicha()->text();
            counter.paints = 0;
            progress->BtnCancelar()->click(); // while the first voucher is on its way
        }
        paintsWhilePrinting = counter.paints;
    });
    clock.start();
    watch.start();
    IssueThroughWindows(*this, 0, "3", ChooseCom1);
    watch.stop();

    ASSERT_GE(shownAfter, 0) << "no progress window";
    EXPECT_LT(shownAfter, 1000);
    EXPECT_EQ(shownText, "Ficha 1 de 3");
    EXPECT_GT(paintsWhilePrinting, 2) << "the main window froze while printing";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(printer.vouchers(), 1);
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 42) << "the rest was given back";
    const CashierPeriod day = CashierPeriods::Current(dir.path(), QDateTime::currentDateTime());
    EXPECT_EQ(day.vouchers, 1);
    EXPECT_TRUE(day.unprinted.isEmpty()) << "numbers given back were never used";
}

// A printer that answers status requests, through the real windows.
class AnsweringPrinterTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        dir.write(
            "Caixa01.ini",
            QStringLiteral("[Config]\r\nDispositivoCOM1=%1\r\n").arg(printer.address()).toLatin1());
        Start();
    }
    QStringList Vouchers()
    {
        QStringList vouchers;
        for (const QByteArray& stream : printer.waitForStreams(32, 300))
            if (stream.contains("VALE N"))
                vouchers << CodePageToWide(stream, CP_IBM860);
        return vouchers;
    }

    StatusPrinter printer{StatusPrinter::Mode::PaperEnd};
};

TEST_F(AnsweringPrinterTest, NoPaperTakesNoNumberAndAPrinterReadyAgainPrintsTheNext)
{
    IssueThroughWindows(*this, 0, "2", ChooseCom1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Impressora sem papel")) << errors[0].toStdString();
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 41) << "nothing reserved";
    EXPECT_FALSE(QFile::exists(Journal::FileFor(dir.path(), QDate(2026, 12, 15))));
    EXPECT_TRUE(Vouchers().isEmpty());

    errors.clear();
    printer.setMode(StatusPrinter::Mode::NearEnd);
    IssueThroughWindows(*this, 0, "2", ChooseCom1);
    EXPECT_EQ(errors, QStringList{"Papel da impressora perto do fim"}) << "warned once";
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 43);
    const QStringList vouchers = Vouchers();
    ASSERT_EQ(vouchers.size(), 2);
    EXPECT_TRUE(vouchers[1].contains(QStringLiteral("VALE N°: 00043 - 002/002")));

    errors.clear();
    printer.setMode(StatusPrinter::Mode::CoverOpen);
    SetPrnDialogoAnswerForTesting(ChooseCom1);
    Frm().PopupMenu()->findChild<QAction*>("ImprimirPaginaTeste1")->trigger();
    SetPrnDialogoAnswerForTesting(nullptr);
    EXPECT_EQ(errors.size(), 1) << "an open cover prints no test page either";
    printer.setMode(StatusPrinter::Mode::Ready);
    SetPrnDialogoAnswerForTesting(ChooseCom1);
    Frm().PopupMenu()->findChild<QAction*>("ImprimirPaginaTeste1")->trigger();
    SetPrnDialogoAnswerForTesting(nullptr);
    bool shown = false;
    for (const QByteArray& stream : printer.waitForStreams(32, 300))
        shown = shown || CodePageToWide(stream, CP_IBM860).contains("Estado da impressora: Pronta");
    EXPECT_TRUE(shown) << "the test page tells what the printer answered";
}

TEST(PrintProgress, AnErrorStopsTheRunAndComesBackToTheWindowsThread)
{
    const std::thread::id windows = std::this_thread::get_id();
    std::thread::id printing;
    const VoucherRun run = RunVouchersWithProgress(nullptr, 3, [&](int position) {
        printing = std::this_thread::get_id();
        if (position == 2)
            throw AppError(QStringLiteral("sem papel"));
    });
    EXPECT_NE(printing, windows);
    EXPECT_EQ(run.printed, 1);
    EXPECT_FALSE(run.cancelled);
    ASSERT_TRUE(run.error);
    try {
        std::rethrow_exception(run.error);
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "sem papel");
    }
}

} // namespace
