/*
 * Sets up a network printer in the ports window, as an operator would, and checks that prints
 * reach it and that the settings keep its address. The destination dialog and the ports window are
 * modal and the second opens from the first, so the steps are nested: an answer function receives
 * the dialog, queues a zero timer and clicks BtnPortas, and the timer fires inside the ports
 * window's event loop. The first two tests save the address and print to COM1; the last prints
 * from the ports window itself and cancels the rest.
 */
#include "AppFixture.h"
#include "LoopbackSink.h"
#include "VoucherText.h"
#include "app/PrintProgress.h"
#include "common/CodePage.h"
#include "printui/PrnDialogo.h"
#include "printui/TFrmPortas.h"
#include "printui/TFrmPrnDialogo.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// A network printer that nothing but the ports window told the program about: the settings
// file names no device when the run starts.
class PortsWindowTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        // Compared byte for byte: no status requests among the voucher's bytes.
        dir.write("Caixa01.ini", "[Config]\r\nPrnStatus=N\xe3o\r\n");
        Start();
    }

    // In the destination dialog: "Portas…", the printer's address typed on COM1, "Gravar";
    // then the serial port entry and COM1, as an operator does.
    std::function<bool(TFrmPrnDialogo&)> SetUpCom1ThenChooseIt()
    {
        return [this](TFrmPrnDialogo& dialog) {
            const QString address = QStringLiteral("127.0.0.1:%1").arg(printer.port());
            // Queued before the click below, since that click does not return until the ports
            // window closes. With dialog as the context, the timer is dropped if the dialog goes
            // first.
            QTimer::singleShot(0, &dialog, [this, address] {
                auto* portas = qobject_cast<TFrmPortas*>(QApplication::activeModalWidget());
                if (!portas)
                    return;
                portasOpened = true;
                QLineEdit* com1 = portas->findChild<QComboBox*>("EditDispositivoCOM1")->lineEdit();
                com1->selectAll();
                // Typed as a bare host and port; the first test reads it back from the settings
                // with the tcp scheme in front.
                QTest::keyClicks(com1, address);
                QTest::mouseClick(portas->findChild<QPushButton*>("BtnGravar"), Qt::LeftButton);
                if (portas->isVisible()) // never leave a test waiting
                    portas->reject();
            });
            QTest::mouseClick(dialog.findChild<QPushButton*>("BtnPortas"), Qt::LeftButton);
            // The ports window is closed by now, so the same dialog can go on to choose COM1 with
            // the new device behind it.
            return ChooseCom1(dialog);
        };
    }

    LoopbackSink printer;
    // Set once the timer has found the window, so a window that did not open is told apart from a
    // failed print.
    bool portasOpened = false;
};

TEST_F(PortsWindowTest, AVoucherReachesANetworkPrinterSetUpInThePortsWindow)
{
    EXPECT_FALSE(ConfigKeyExists("DispositivoCOM1"));
    IssueThroughWindows(*this, 0, "1", SetUpCom1ThenChooseIt());
    EXPECT_TRUE(portasOpened);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QList<QByteArray> streams = printer.waitForStreams(1, 10000);
    ASSERT_EQ(streams.size(), 1);
    // The whole stream is compared, so one stray status byte would fail the test; one voucher
    // after 41 is 00042, copy 001/001.
    EXPECT_EQ(streams[0],
              ExpectedVoucherBytes(ExpectedVoucherLines(QStringLiteral("QUORVEL'S SOFTWARE"),
                                                        QStringLiteral("VALE N°: 00042 - 001/001"),
                                                        QStringLiteral("PASTEL")),
                                   false));
    EXPECT_EQ(ConfigRead("DispositivoCOM1"),
              QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
    EXPECT_EQ(ConfigRead("PrnPorta"), "COM1");
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 42);
}

TEST_F(PortsWindowTest, TheTestPageSaysWhereThePortWent)
{
    SetPrnDialogoAnswerForTesting(SetUpCom1ThenChooseIt());
    Frm().PopupMenu()->findChild<QAction*>("ImprimirPaginaTeste1")->trigger();
    SetPrnDialogoAnswerForTesting(nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QList<QByteArray> streams = printer.waitForStreams(1, 10000);
    ASSERT_EQ(streams.size(), 1);
    const QStringList lines = CodePageToWide(streams[0], CP_IBM860).split(QStringLiteral("\r\n"));
    const qsizetype port = lines.indexOf("Porta: COM1");
    ASSERT_GE(port, 0);
    // value() gives an empty string past the end, so a missing line fails the comparison and not
    // the program.
    EXPECT_EQ(lines.value(port + 1),
              QStringLiteral("Destino: tcp://127.0.0.1:%1").arg(printer.port()));
    EXPECT_TRUE(lines.contains("Estado da impressora: Não consultada"));
}

// Records what each progress window that shows says.
class ProgressWatch : public QObject
{
public:
    // Filtering on the application object catches the events of windows the test holds no pointer
    // to.
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Read at the moment of showing, so title and label must be set before the window appears.
        if (auto* progress = qobject_cast<TFrmProgresso*>(watched);
            progress && event->type() == QEvent::Show)
            shown << progress->windowTitle() + " | " + progress->LblProduto()->text();
        // False passes the event on; true would keep it from the window it was meant for.
        return false;
    }
};

// "Testar" in the ports window prints behind the same progress window as every other print.
TEST_F(PortsWindowTest, TestarPrintsBehindTheProgressWindow)
{
    ProgressWatch watch;
    QString result;
    SetPrnDialogoAnswerForTesting([&](TFrmPrnDialogo& dialog) {
        QTimer::singleShot(0, &dialog, [&] {
            auto* portas = qobject_cast<TFrmPortas*>(QApplication::activeModalWidget());
            if (!portas)
                return;
            QLineEdit* com1 = portas->findChild<QComboBox*>("EditDispositivoCOM1")->lineEdit();
            com1->selectAll();
            QTest::keyClicks(com1, QStringLiteral("127.0.0.1:%1").arg(printer.port()));
            QTest::mouseClick(portas->findChild<QPushButton*>("BtnTestarCOM1"), Qt::LeftButton);
            // Read straight after the click, so the button must finish its print before it
            // returns.
            result = portas->TestResult();
            portas->reject();
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>("BtnPortas"), Qt::LeftButton);
        // Cancels the destination dialog, so the menu's own test page is not printed and the one
        // stream counted below comes from Testar.
        return false;
    });
    Frm().PopupMenu()->findChild<QAction*>("ImprimirPaginaTeste1")->trigger();
    SetPrnDialogoAnswerForTesting(nullptr);

    EXPECT_EQ(watch.shown, QStringList{"Imprimindo Página de Teste | Porta COM1"});
    EXPECT_TRUE(result.startsWith("COM1: A impressora recebeu o teste")) << result.toStdString();
    EXPECT_EQ(printer.waitForStreams(1, 10000).size(), 1);
}

} // namespace
