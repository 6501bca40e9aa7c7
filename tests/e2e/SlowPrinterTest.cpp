#include "AppFixture.h"
#include "LoopbackSink.h"
#include "StatusPrinter.h"
#include "VoucherText.h"
#include "WaitFor.h"
#include "app/PrintProgress.h"
#include "app/TFrmReimprimir.h"
#include "common/CodePage.h"
#include "dataset/CashierPeriod.h"
#include "journal/Journal.h"
#include "print/PrintingService.h"
#include "printui/PrnDialogo.h"
#include "printui/TFrmPrnDialogo.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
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
    // Waits until count prints have come in, or the wait's deadline.
    int waitForVouchers(int count) const
    {
        WaitFor([&] { return m_vouchers >= count; });
        return m_vouchers;
    }

private:
    int m_listener = -1;
    int m_port = 0;
    // Written by the printer's thread and read by the test's, hence atomic.
    std::atomic<int> m_vouchers{0};
    std::thread m_thread;
};

// Runs the program with COM1 routed to the slow printer. The settings must be on disk before
// Start.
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
    // Counts from the last time a test set it to 0; the tests do so to leave out paints made
    // before the progress window was up.
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the window, which must still paint itself.
        return false;
    }
};

TEST_F(SlowPrinterTest, TheWindowKeepsPaintingWhileAVoucherPrintsAndCancelStopsAfterIt)
{
    PaintCounter counter;
    Frm().installEventFilter(&counter);
    int printedWhenShown = -1;
    QString shownText;
    int paintsWhilePrinting = 0;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Frm().update(); // something to repaint, as a refresh of the grid would ask
        auto* progress = qobject_cast<TFrmProgresso*>(QApplication::activeModalWidget());
        if (!progress)
            return;
        if (printedWhenShown < 0) {
            printedWhenShown = printer.vouchers();
            shownText = progress->LblFicha()->text();
            counter.paints = 0;
            progress->BtnCancelar()->click(); // while the first voucher is on its way
        }
        paintsWhilePrinting = counter.paints;
    });
    watch.start();
    IssueThroughWindows(*this, 0, "3", ChooseCom1);
    watch.stop();

    ASSERT_GE(printedWhenShown, 0) << "no progress window";
    EXPECT_EQ(printedWhenShown, 0) << "shown only once the first voucher was through";
    EXPECT_EQ(shownText, "Ficha 1 de 3");
    EXPECT_GT(paintsWhilePrinting, 2) << "the main window froze while printing";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(printer.vouchers(), 1);
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 42) << "the rest was given back";
    const CashierPeriod day = CashierPeriods::Current(dir.path(), QDateTime::currentDateTime());
    EXPECT_EQ(day.vouchers, 1);
    EXPECT_TRUE(day.unprinted.isEmpty()) << "numbers given back were never used";
}

// Enter and Space typed on "Imprimindo Fichas" (an Enter meant for the window before it) stop
// nothing: all five vouchers print.
TEST_F(SlowPrinterTest, EnterAndSpaceOnTheProgressWindowDoNotCancel)
{
    const QString produto = Data().Value(0, ProductField::Produto).toString().toUpper();
    const qint64 counter = Data().Value(0, ProductField::Contador).toLongLong();
    QString title, shownProduct;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<TFrmProgresso*>(QApplication::activeModalWidget());
        // The title doubles as the mark that the keys have been sent, so they are typed once, at
        // the first sight of the window.
        if (!progress || !title.isEmpty())
            return;
        title = progress->windowTitle();
        shownProduct = progress->LblProduto()->text();
        // Keys go to the widget that holds the focus, as real typing would; the window itself
        // takes them when none of its children does.
        QWidget* focus = progress->focusWidget() ? progress->focusWidget() : progress;
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::keyClick(focus, key);
    });
    watch.start();
    IssueThroughWindows(*this, 0, "5", ChooseCom1);
    watch.stop();

    EXPECT_EQ(title, "Imprimindo Fichas");
    EXPECT_EQ(shownProduct, produto);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The program may be done sending while the printer is still reading, so the count is waited
    // for.
    EXPECT_EQ(printer.waitForVouchers(5), 5);
    EXPECT_EQ(Data().Value(0, ProductField::Contador).toLongLong(), counter + 5);
}

// The report and second copies print behind the same progress window as an issue, so the main
// window keeps painting while a slow printer takes them.
TEST_F(SlowPrinterTest, TheReportAndSecondCopiesPrintBehindTheProgressWindow)
{
    // These three vouchers are what the reprint list offers later. Waiting for them here fixes the
    // base for the totals below: 3, then 4 with the report, then 7 with three second copies.
    IssueThroughWindows(*this, 0, "3", ChooseCom1);
    ASSERT_EQ(printer.waitForVouchers(3), 3);

    PaintCounter counter;
    Frm().installEventFilter(&counter);
    QStringList seen;
    int paintsWhilePrinting = 0;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Frm().update();
        auto* progress = qobject_cast<TFrmProgresso*>(QApplication::activeModalWidget());
        if (!progress) {
            // Paints with no progress window up do not count: each time one opens, the count
            // begins near zero.
            counter.paints = 0;
            return;
        }
        // Title, product and position are joined into one text and each different text is kept
        // once, so the checks below can name a single state the window passed through.
        const QString shown = progress->windowTitle() + " | " + progress->LblProduto()->text() +
                              " | " + progress->LblFicha()->text();
        if (!seen.contains(shown))
            seen << shown;
        // The largest count is kept because the counter falls back to 0 between windows.
        paintsWhilePrinting = std::max(paintsWhilePrinting, counter.paints);
    });
    watch.start();
    SetPrnDialogoAnswerForTesting(ChooseCom1);
    Frm().PopupMenu()->findChild<QAction*>("ImprimirRelatorio1")->trigger();
    // The printer knows nothing of kinds: the report counts as one more print because it is longer
    // than 64 bytes.
    EXPECT_EQ(printer.waitForVouchers(4), 4);
    EXPECT_GT(paintsWhilePrinting, 2) << "the main window froze while the report printed";
    EXPECT_TRUE(
        seen.contains("Imprimindo Relatório | Relatório de Fichas | Enviando à impressora…"))
        << seen.join('\n').toStdString();

    // Starts afresh, or the paints seen during the report would satisfy the check for the copies.
    paintsWhilePrinting = 0;
    // The menu action opens the list as a modal window and does not return until it closes, so the
    // answer is queued first and runs inside the window's own loop.
    QTimer::singleShot(0, [] {
        if (auto* list = qobject_cast<TFrmReimprimir*>(QApplication::activeModalWidget())) {
            list->Lista()->selectAll();
            list->BtnReimprimir()->click();
        }
    });
    Frm().PopupMenu()->findChild<QAction*>("ReimprimirFichas1")->trigger();
    // The answer set before the report also served the reprint; it is taken away once both are
    // done.
    SetPrnDialogoAnswerForTesting(nullptr);
    watch.stop();
    EXPECT_EQ(printer.waitForVouchers(7), 7);
    EXPECT_GT(paintsWhilePrinting, 2) << "the main window froze while the copies printed";
    const QString produto = Data().Value(0, ProductField::Produto).toString().toUpper();
    EXPECT_TRUE(seen.contains("Imprimindo 2ª Via | " + produto + " | Ficha 3 de 3"))
        << seen.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A printer that keeps silent is asked its state before the station's first issue; keys that
// came meanwhile reach the grid inside the issue's own event loops. They start nothing: the
// issue's outcome is recorded before anything else, and no second issue follows it.
class SilentPrinterTest : public AppFixture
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

    // Listens from the fixture's construction on, so SetUp can already write its address.
    StatusPrinter printer{StatusPrinter::Mode::Silent};
};

TEST_F(SilentPrinterTest, ASecondIssueTriedWhileTheFirstAsksThePrinterStartsNothing)
{
    const qint64 counter = Data().Value(0, ProductField::Contador).toLongLong();
    bool asked = false;
    bool secondIssue = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // A quantity dialog after the destination was chosen belongs to a second issue.
        if (asked && Imprimir().isVisible()) {
            secondIssue = true;
            Imprimir().done(TFrmImprimir::mrCancel);
        }
    });
    watch.start();
    IssueThroughWindows(*this, 0, "2", [&](TFrmPrnDialogo& dialog) {
        // Typed while the printer is asked: they wait in the queue for the next event loop.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::postEvent(
                Frm().GidProdutos(),
                new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            QCoreApplication::postEvent(
                Frm().GidProdutos(),
                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        }
        asked = true;
        return ChooseCom1(dialog);
    });
    // Queued behind the keys: once it has run, so has whatever they started.
    bool keysTaken = false;
    QMetaObject::invokeMethod(
        Frm().GidProdutos(), [&keysTaken] { keysTaken = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(WaitFor([&] { return keysTaken; }));
    watch.stop();

    EXPECT_FALSE(secondIssue);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_GE(printer.requests(), 3) << "the printer was asked";
    EXPECT_EQ(Data().Value(0, ProductField::Contador).toLongLong(), counter + 2);
    QFile journal(Journal::FileFor(dir.path(), QDate(2026, 12, 15)));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    QStringList events;
    for (const QByteArray& line : journal.readAll().split('\n'))
        if (line.count(';') > 4)
            events << QString::fromUtf8(line.split(';').value(3));
    EXPECT_EQ(events, (QStringList{"Evento", JournalKinds::Spelling(JournalKind::Reserva),
                                   JournalKinds::Spelling(JournalKind::Impresso)}));
}

// The saved destination is an installed printer that has since been removed: the issue is
// refused with its name before any number is taken, and the saved choice stays for when the
// printer comes back.
class GonePrinterTest : public AppFixture
{
protected:
    // Start is not called here, because each case in the test writes settings of its own first.
    // The list holds one printer, "Caixa", so the saved places 1 and 4 both lie beyond it.
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        SetPrinterListForTesting({QStringLiteral("Caixa")}, QStringLiteral("Caixa"));
    }
    void TearDown() override
    {
        // The list is set for the whole process, so it would otherwise reach the tests that run
        // after this one.
        ClearPrinterListForTesting();
        AppFixture::TearDown();
    }
};

TEST_F(GonePrinterTest, AnInstalledPrinterThatIsGoneTakesNoNumberAndKeepsTheSavedChoice)
{
    // With a saved name the refusal quotes it. Without one, it gives the place counted from 1:
    // PrnImpressora=4 becomes "nº 5".
    const struct
    {
        QByteArray saved;
        QString refusal;
    } cases[] = {
        {"PrnTipo=0\r\nPrnImpressora=1\r\nPrnDescricao=Cozinha\r\nPrnPorta=LPT1\r\n",
         QStringLiteral("A impressora \"Cozinha\" não está mais instalada neste computador.")},
        // The place of a printer, past the list, without its name.
        {"PrnTipo=0\r\nPrnImpressora=4\r\nPrnPorta=LPT1\r\n",
         QStringLiteral("A impressora escolhida (nº 5) não está mais instalada neste computador.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.constData());
        // The \xe3 is the single Latin-1 byte for "ã"; the escape ends there since "o" is no
        // hexadecimal digit. The bytes are kept in a variable because the file is compared with
        // them at the end.
        const QByteArray settings = "[Config]\r\nVisualizar=N\xe3o\r\n" + c.saved;
        dir.write("Caixa01.ini", settings);
        Start();
        // Drops whatever the start reported, so that the list holds the issue's messages alone.
        errors.clear();
        const qint64 counter = Data().Value(0, ProductField::Contador).toLongLong();
        QString chosen;
        // Enter on the dialog as it opens, with nothing chosen.
        IssueThroughWindows(*this, 0, "1", [&chosen](TFrmPrnDialogo& dialog) {
            chosen = dialog.PrinterText();
            // True accepts the dialog without a choice having been made in it.
            return true;
        });
        EXPECT_EQ(chosen, "") << "nothing chosen in place of the printer that is gone";
        EXPECT_EQ(errors, QStringList{c.refusal});
        EXPECT_EQ(Data().Value(0, ProductField::Contador).toLongLong(), counter);
        EXPECT_FALSE(QFile::exists(Journal::FileFor(dir.path(), QDate(2026, 12, 15))));
        // Compared byte for byte: a refused issue must not rewrite the settings, not even in the
        // same meaning.
        EXPECT_EQ(dir.read("Caixa01.ini"), settings);
        // The next case writes other settings and needs a program that starts with them.
        Stop();
    }
}

// The progress window holds the focus itself: Enter and Space do nothing until Tab has moved
// it to "Cancelar"; Escape cancels as the button does.
TEST(PrintProgress, OnlyAFocusedCancelarTakesEnterAndEscapeCancels)
{
    // Each way of stopping gets a window of its own, because a stop once asked for would hide
    // whether the second way works.
    for (const bool escape : {false, true}) {
        TFrmProgresso window(3);
        window.show();
        // Focus and key handling depend on the active window, and no window manager can be counted
        // on to activate this one.
        QApplication::setActiveWindow(&window);
        QWidget* focus = window.focusWidget() ? window.focusWidget() : &window;
        EXPECT_NE(focus, window.BtnCancelar());
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::keyClick(focus, key);
        EXPECT_FALSE(window.StopAsked());
        if (escape) {
            QTest::keyClick(focus, Qt::Key_Escape);
        } else {
            QTest::keyClick(focus, Qt::Key_Tab);
            // Must hold before Enter is sent: the point is that the same key which did nothing
            // above now presses the button.
            ASSERT_EQ(window.focusWidget(), window.BtnCancelar());
            QTest::keyClick(window.BtnCancelar(), Qt::Key_Return);
        }
        EXPECT_TRUE(window.StopAsked());
        // Asking to stop and closing are separate steps: StopAsked is already true while the
        // window stays up until Finish.
        EXPECT_TRUE(window.isVisible()) << "the voucher under way completes first";
        window.Finish();
    }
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
        for (const QByteArray& stream : printer.streamsSoFar())
            if (stream.contains("VALE N"))
                vouchers << CodePageToWide(stream, CP_IBM860);
        return vouchers;
    }

    // Starts out of paper; the test changes the mode as it goes on.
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
    for (const QByteArray& stream : printer.streamsSoFar())
        shown = shown || CodePageToWide(stream, CP_IBM860).contains("Estado da impressora: Pronta");
    EXPECT_TRUE(shown) << "the test page tells what the printer answered";
}

// Positions count from 1: the function returns for 1 and throws at 2, so one voucher counts as
// printed and 3 is never tried.
TEST(PrintProgress, AnErrorStopsTheRunAndComesBackToTheWindowsThread)
{
    const std::thread::id windows = std::this_thread::get_id();
    std::thread::id printing;
    const VoucherRun run = RunVouchersWithProgress(nullptr, 3, [&](int position) {
        // Written on the printing thread and read here after the run has returned.
        printing = std::this_thread::get_id();
        if (position == 2)
            throw AppError(QStringLiteral("sem papel"));
    });
    EXPECT_NE(printing, windows);
    EXPECT_EQ(run.printed, 1);
    // An error and a cancel both end a run early, and the caller can tell them apart.
    EXPECT_FALSE(run.cancelled);
    ASSERT_TRUE(run.error);
    try {
        // The exception crosses the threads as a stored pointer and is thrown again here with its
        // type and message. One of another type would pass this catch and fail the test.
        std::rethrow_exception(run.error);
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "sem papel");
    }
}

} // namespace
