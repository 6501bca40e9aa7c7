#include "FakeDeviceTree.h"
#include "LoopbackSink.h"
#include "TempAppDir.h"
#include "WaitFor.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "print/PortDevices.h"
#include "print/TNetworkOutput.h"
#include "print/TPrinterPort.h"
#include "printui/TFrmPortas.h"
#include "settings/Settings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FrmPortasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No device of this computer: the lists hold what each test puts in the tree.
        PortDevices::SetRootsForTesting(tree.dev(), tree.sys());
        SetMessDlgHook([this](TMessageForm& form) {
            warnings << form.findChild<QLabel*>("Message")->text();
            return mrOk;
        });
    }
    void Settings(const QByteArray& lines) const
    {
        dir.write("Caixa01.ini", "[Config]\r\nPrnStatus=N\xe3o\r\n" + lines);
    }
    static QComboBox* Device(TFrmPortas& w, const QString& port)
    {
        return w.findChild<QComboBox*>("EditDispositivo" + port);
    }
    static QComboBox* Speed(TFrmPortas& w, const QString& port)
    {
        return w.findChild<QComboBox*>("EditVelocidade" + port);
    }
    static QPushButton* Button(TFrmPortas& w, const QString& name)
    {
        return w.findChild<QPushButton*>(name);
    }
    static void Type(TFrmPortas& w, const QString& port, const QString& text)
    {
        QLineEdit* edit = Device(w, port)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void Show(TFrmPortas& w)
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Waits for the test under way; a network printer that does not answer takes seconds.
    static void AwaitTest(TFrmPortas& w)
    {
        ASSERT_TRUE(WaitFor([&] { return !w.Testing(); }));
    }
    static QString Default(const QString& port)
    {
        return "Padrão do sistema: " + TPrinterPort::DefaultDevice(port);
    }

    TempAppDir dir;
    FakeDeviceTree tree;
    QStringList warnings;
};

TEST_F(FrmPortasTest, AHandWrittenFileLoadsIntoTheRows)
{
    Settings("DispositivoCOM1=tcp://192.168.0.50:9100\r\nDispositivoLPT2=/dev/null\r\n"
             "VelocidadeCOM2=19200\r\nVelocidadeCOM3=1200\r\nVelocidadeCOM4=0\r\n");
    TFrmPortas w;
    EXPECT_EQ(w.windowTitle(), "Portas da Impressora");
    const struct
    {
        QString port;
        QString device; // as shown
        QString speed;  // as shown; empty for a parallel port, which has none
        bool speedEnabled;
    } rows[] = {
        {"LPT1", Default("LPT1"), "", false},
        {"LPT2", "/dev/null", "", false},
        {"COM1", "tcp://192.168.0.50:9100", QStringLiteral("(não alterar)"), false},
        {"COM2", Default("COM2"), "19200", true},
        // A speed the list does not offer stays in sight.
        {"COM3", Default("COM3"), "1200", true},
        {"COM4", Default("COM4"), QStringLiteral("(não alterar)"), true},
    };
    // COM1 shows that a network address turns the speed box off, COM3 that a speed missing from
    // the list is still shown, and COM4 that a speed of 0 reads as "do not change".
    for (const auto& r : rows) {
        SCOPED_TRACE(r.port.toStdString());
        ASSERT_TRUE(Device(w, r.port));
        EXPECT_EQ(Device(w, r.port)->currentText(), r.device);
        if (r.port.startsWith("LPT")) {
            EXPECT_FALSE(Speed(w, r.port));
            continue;
        }
        ASSERT_TRUE(Speed(w, r.port));
        EXPECT_EQ(Speed(w, r.port)->currentText(), r.speed);
        EXPECT_EQ(Speed(w, r.port)->isEnabled(), r.speedEnabled);
    }
    // Rows() lists LPT1 to LPT4 at 0 to 3 and then the serial ports, so 4 is COM1.
    EXPECT_EQ(w.Rows()[4].device, "tcp://192.168.0.50:9100");
    EXPECT_EQ(w.Rows()[3].device, "") << "the system's device is no setting";

    // Saved as it was loaded, the file does not change.
    const QByteArray before = dir.read("Caixa01.ini");
    Show(w);
    QTest::mouseClick(Button(w, "BtnGravar"), Qt::LeftButton);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Comparing the bytes shows that rows on their default add no key and that 1200 and 0 are not
    // rewritten as something else.
    EXPECT_EQ(dir.read("Caixa01.ini"), before);
}

TEST_F(FrmPortasTest, GravarSavesWhatWasTypedAndChosen)
{
    Settings("DispositivoLPT1=/dev/null\r\n");
    TFrmPortas w;
    Show(w);
    Type(w, "COM1", " 127.0.0.1 ");
    EXPECT_FALSE(Speed(w, "COM1")->isEnabled()) << "a network printer has no line speed";
    Type(w, "LPT3", "impressora.local:9101");
    Speed(w, "COM2")->setCurrentIndex(Speed(w, "COM2")->findText("9600"));
    Device(w, "LPT1")->setCurrentIndex(0); // back to the system's own
    QTest::mouseClick(Button(w, "BtnGravar"), Qt::LeftButton);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ConfigRead("DispositivoCOM1"), "tcp://127.0.0.1:9100");
    EXPECT_EQ(ConfigRead("DispositivoLPT3"), "tcp://impressora.local:9101");
    EXPECT_EQ(ConfigRead("VelocidadeCOM2"), "9600");
    // Entry 0 takes the saved /dev/null out of effect, so the port leads to the system's device
    // again.
    EXPECT_EQ(TPrinterPort::Target("LPT1"), TPrinterPort::DefaultDevice("LPT1"));
    // Setting only the speed of COM2 must not write its default device as if it had been chosen.
    EXPECT_FALSE(ConfigKeyExists("DispositivoCOM2"));
}

TEST_F(FrmPortasTest, AWrongRowIsNamedAndKeepsTheWindowOpenWithNothingSaved)
{
    Settings("VelocidadeCOM4=rapida\r\n");
    const QByteArray before = dir.read("Caixa01.ini");
    TFrmPortas w;
    Show(w);
    Type(w, "COM2", "192.168.0.300");
    QTest::mouseClick(Button(w, "BtnGravar"), Qt::LeftButton);
    // COM4 is wrong as well, but the check stops at the first wrong row, so there is one warning
    // at a time.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], "Porta COM2: O endereço IP \"192.168.0.300\" é inválido: são quatro "
                           "números de 0 a 255 separados por pontos, como 192.168.0.50.");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.focusWidget(), Device(w, "COM2"));

    // The address mended, the speed written by hand is the next thing wrong.
    Type(w, "COM2", "192.168.0.30");
    QTest::keyClick(Button(w, "BtnGravar"), Qt::Key_Return);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[1], "Porta COM4: a velocidade \"rapida\" não é uma velocidade de linha "
                           "serial; escolha uma da lista.");
    EXPECT_EQ(w.focusWidget(), Speed(w, "COM4"));
    EXPECT_TRUE(w.isVisible());
    // The address of COM2 was right at the second attempt and still was not saved: one wrong row
    // holds back all the others.
    EXPECT_EQ(dir.read("Caixa01.ini"), before);
}

TEST_F(FrmPortasTest, CancelarEscapeOrEnterOnCancelarKeepTheSettings)
{
    Settings("");
    const QByteArray before = dir.read("Caixa01.ini");
    for (const char* how : {"click", "escape", "enter"}) {
        SCOPED_TRACE(how);
        TFrmPortas w;
        Show(w);
        Type(w, "COM1", "192.168.0.50");
        // The std::string makes this compare the characters and not the two pointers.
        if (how == std::string("click")) {
            QTest::mouseClick(Button(w, "BtnCancelar"), Qt::LeftButton);
        } else if (how == std::string("escape")) {
            QTest::keyClick(Device(w, "COM1")->lineEdit(), Qt::Key_Escape);
        } else {
            Button(w, "BtnCancelar")->setFocus();
            // Return on this button has to cancel and not save the address just typed.
            QTest::keyClick(Button(w, "BtnCancelar"), Qt::Key_Return);
        }
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(dir.read("Caixa01.ini"), before);
    }
}

TEST_F(FrmPortasTest, TheDevicesOfTheComputerAreOfferedWithWhatTheyAre)
{
    // Making device nodes takes root, so without it the test is skipped, not failed.
    if (!tree.charDevice("dev/usb/lp0") || !tree.charDevice("dev/ttyUSB0"))
        GTEST_SKIP() << "character devices cannot be made here (needs root)";
    tree.write("sys/devices/usb1/1-1/manufacturer", "EPSON");
    tree.write("sys/devices/usb1/1-1/product", "TM-T20II");
    tree.folder("sys/devices/usb1/1-1/1-1:1.0");
    // The link is resolved from sys/class/usbmisc/lp0: three steps up lead to sys, then down to
    // the interface folder 1-1:1.0. The maker and product files are one level above that, in 1-1,
    // so the lookup has to climb from the interface to the device.
    tree.link("sys/class/usbmisc/lp0/device", "../../../devices/usb1/1-1/1-1:1.0");
    const QString printer = tree.dev() + "/usb/lp0";
    const QString adapter = tree.dev() + "/ttyUSB0";
    Settings("DispositivoCOM2=" + QFile::encodeName(adapter) + "\r\n");

    TFrmPortas w;
    QStringList offered;
    for (int i = 0; i < Device(w, "LPT1")->count(); ++i)
        offered << Device(w, "LPT1")->itemText(i);
    // The system's default comes first, then the printer with its maker and product; the adapter
    // has no such files in the tree and is listed by its path alone.
    EXPECT_EQ(offered, (QStringList{Default("LPT1"), printer + QStringLiteral(" — EPSON TM-T20II"),
                                    adapter}));
    EXPECT_EQ(Device(w, "COM2")->currentText(), adapter) << "the saved device is chosen";

    Show(w);
    Device(w, "LPT1")->setCurrentIndex(1);
    // Only the path is the device; the description after the dash is for the eye and must not
    // reach the settings.
    EXPECT_EQ(w.Rows()[0].device, printer);
    QTest::mouseClick(Button(w, "BtnGravar"), Qt::LeftButton);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(ConfigRead("DispositivoLPT1"), printer);
}

// Testar prints to the row as it is on screen, saved or not, and says what came of it.
TEST_F(FrmPortasTest, TestarSaysWhetherThePrinterOnScreenTookTheTest)
{
    Settings("");
    LoopbackSink printer;
    // A port that refuses connections, for the failing case further down.
    const int closed = ClosedLoopbackPort();
    TFrmPortas w;
    Show(w);

    Type(w, "COM2", QStringLiteral("127.0.0.1:%1").arg(printer.port()));
    // Enter on a focused button presses it.
    Button(w, "BtnTestarCOM2")->setFocus();
    QTest::keyClick(Button(w, "BtnTestarCOM2"), Qt::Key_Return);
    // Return must press the focused Testar button and not save and close the window.
    EXPECT_TRUE(w.isVisible());
    AwaitTest(w);
    EXPECT_EQ(w.TestResult(), "COM2: A impressora recebeu o teste.");
    const QList<QByteArray> streams = printer.waitForStreams(1, 5000);
    ASSERT_EQ(streams.size(), 1);
    EXPECT_TRUE(streams[0].startsWith("TESTE DA PORTA COM2\r\n")) << streams[0].constData();

    Type(w, "LPT4", QStringLiteral("127.0.0.1:%1").arg(closed));
    QTest::mouseClick(Button(w, "BtnTestarLPT4"), Qt::LeftButton);
    AwaitTest(w);
    // Only the start is compared; what the message adds inside the parentheses is left open.
    EXPECT_TRUE(w.TestResult().startsWith(
        QStringLiteral("LPT4: A impressora não recebeu o teste: tcp://127.0.0.1:%1: conexão "
                       "recusada (")
            .arg(closed)))
        << w.TestResult().toStdString();

    // A wrong address is named without trying anything.
    Type(w, "COM3", "impressora:0");
    QTest::mouseClick(Button(w, "BtnTestarCOM3"), Qt::LeftButton);
    // The address is checked before a test starts, so the result is there straight after the click
    // and no waiting is needed.
    EXPECT_FALSE(w.Testing());
    EXPECT_EQ(w.TestResult(), "Porta COM3: A porta \"0\" do endereço \"impressora:0\" é "
                              "inválida: use um número de 1 a 65535 (as impressoras de rede "
                              "costumam usar 9100).");
    // What came of a test is told in the window itself, even for a wrong address; no message box
    // appears.
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_FALSE(ConfigKeyExists("DispositivoCOM2")) << "a test saves nothing";
}

TEST_F(FrmPortasTest, ClosingDuringATestWaitsForIt)
{
    Settings("");
    LoopbackSink printer(LoopbackSink::Mode::StayOpen);
    // The receiver is in the mode that keeps its connection open, so the wait when closing is set
    // to a small value to keep this test short.
    TNetworkOutput::SetNetworkCloseWait(300);
    {
        TFrmPortas w;
        Show(w);
        Type(w, "COM1", QStringLiteral("127.0.0.1:%1").arg(printer.port()));
        QTest::mouseClick(Button(w, "BtnTestarCOM1"), Qt::LeftButton);
        // The click has returned while the test is still going on, which is what makes closing
        // during a test possible.
        EXPECT_TRUE(w.Testing());
        EXPECT_EQ(w.TestResult(),
                  QStringLiteral("COM1: testando tcp://127.0.0.1:%1…").arg(printer.port()));
        QTest::mouseClick(Button(w, "BtnCancelar"), Qt::LeftButton);
    }
    // The window was cancelled and destroyed at the end of the block, yet the receiver still gets
    // its stream: closing did not drop the running test.
    EXPECT_EQ(printer.waitForStreams(1, 5000).size(), 1);
}

} // namespace
