#include "print/PortTest.h"

#include "LoopbackSink.h"
#include "StatusPrinter.h"
#include "TempAppDir.h"
#include "common/Clock.h"
#include "common/CodePage.h"
#include "print/TPrinterPort.h"
#include "print/TStatusRequests.h"
#include "settings/Settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Has no full stop because the tests add different endings: a plain stop, a reported state, or a
// complaint from the printer.
const QString kReceived = QStringLiteral("A impressora recebeu o teste");
const QString kNotReceived = QStringLiteral("A impressora não recebeu o teste: ");

class PortTestTest : public ::testing::Test
{
protected:
    // The text carries the date and time, so a running clock would make its bytes impossible to
    // spell out in a test.
    void SetUp() override
    {
        SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
        StatusRequests(false);
    }
    // The fixed time is not held by the fixture and would outlast it, so a null date clears it for
    // the tests that follow.
    void TearDown() override { SetFixedClock(QDateTime()); }
    // Replaces the whole ini file, so settings written earlier in a test are lost. With no
    // PrnStatus line the printer is asked; \xe3 is ã in the file's single-byte code page.
    void StatusRequests(bool on) const
    {
        dir.write("Caixa01.ini", on ? "[Config]\r\n" : "[Config]\r\nPrnStatus=N\xe3o\r\n");
    }
    static QString Network(int port) { return QStringLiteral("tcp://127.0.0.1:%1").arg(port); }

    TempAppDir dir;
};

TEST_F(PortTestTest, APrinterThatTakesTheTestReceivesAShortTextAndNothingIsSaved)
{
    LoopbackSink printer;
    // The last argument is the line speed; 0 means none, and the text then has no Velocidade line.
    const PortTest test = PortTest::Prepare("COM1", Network(printer.port()), 0);
    const PortTestOutcome outcome = test.Run();
    EXPECT_TRUE(outcome.received);
    EXPECT_EQ(outcome.message, kReceived + '.');

    const QList<QByteArray> streams = printer.waitForStreams(1, 5000);
    // Stops the test here, since streams[0] below needs an element.
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams[0], test.Bytes());
    // Split at the line ends, the text gives four written lines, seven blank ones, the cut and a
    // last empty piece, because the stream ends with a line break. The accented line shows that
    // the letters survive code page 860.
    QStringList expected{"TESTE DA PORTA COM1", "Destino: " + Network(printer.port()),
                         "15/12/2026 10:20:30", QStringLiteral("ÁÉÍÓÚ ÂÊÔ ÃÕ Ç áéíóú âêô ãõ ç")};
    // Fed above the tear bar, then cut as a voucher is.
    expected << QStringList(7, QString()) << QStringLiteral("\x1bm") << QString();
    EXPECT_EQ(CodePageToWide(streams[0], CP_IBM860).split("\r\n"), expected);

    // The cut the settings name.
    dir.write("Caixa01.ini", "[Config]\r\nCorteParcial=#29,#86,#1\r\n");
    // The setting lists byte values in decimal: 29, 86 and 1 are 1D, the letter V and 01, just the
    // bytes looked for here. Nothing is sent, as Bytes() is ready after Prepare.
    EXPECT_TRUE(PortTest::Prepare("COM1", Network(printer.port()), 0)
                    .Bytes()
                    .endsWith("\r\n\r\n\x1dV\x01\r\n"));
    EXPECT_FALSE(ConfigKeyExists("DispositivoCOM1"));
}

TEST_F(PortTestTest, APrinterThatIsNotThereOrGoesAwayDidNotReceiveIt)
{
    // The port has no listener, so the connection itself is refused; the two sinks below accept it
    // and fail later.
    const int closed = ClosedLoopbackPort();
    LoopbackSink dropping(LoopbackSink::Mode::DropAtOnce);
    LoopbackSink resetting(LoopbackSink::Mode::ResetWhenDone);
    // Only the start of each message is compared, since the system's own error text follows. The
    // sink that resets when done matters most: the loss comes late, and the test must still not
    // count as received. Names under .invalid never resolve, so that case needs no network.
    const struct
    {
        const char* what;
        QString address;
        QString reason; // how the message goes on
    } cases[] = {
        {"nobody listens", Network(closed), Network(closed) + ": conexão recusada ("},
        {"resets at once", Network(dropping.port()),
         "Erro de entrada/saída ao gravar na porta LPT2: "},
        {"resets when done", Network(resetting.port()),
         "Erro de entrada/saída ao gravar na porta LPT2: "},
        {"no such name", "tcp://nao-existe.invalid:9100",
         "tcp://nao-existe.invalid:9100: endereço não encontrado ("},
    };
    for (const auto& c : cases) {
        const PortTestOutcome outcome = PortTest::Prepare("LPT2", c.address, 0).Run();
        EXPECT_FALSE(outcome.received) << c.what;
        EXPECT_TRUE(outcome.message.startsWith(kNotReceived + c.reason))
            << c.what << ": " << outcome.message.toStdString();
    }
}

TEST_F(PortTestTest, APrinterThatAnswersSaysItsState)
{
    StatusRequests(true);
    TStatusRequests::SetWaits(-1, 300);
    using Mode = StatusPrinter::Mode;
    // Received stays true in each case, even without paper, because it says that the bytes arrived
    // and not that they were printed. The printer's state changes the message alone, and a silent
    // printer is no failure.
    const struct
    {
        Mode mode;
        QString message;
    } cases[] = {
        {Mode::Ready, kReceived + ". Situação: Pronta."},
        {Mode::NearEnd, kReceived + ". Situação: Papel perto do fim."},
        {Mode::PaperEnd, kReceived + ", mas respondeu: Impressora sem papel."},
        {Mode::CoverOpen, kReceived + ", mas respondeu: Tampa da impressora aberta."},
        {Mode::Offline, kReceived + ", mas respondeu: Impressora fora de linha."},
        {Mode::Silent, kReceived + ". Ela não respondeu à consulta de situação."},
    };
    for (const auto& c : cases) {
        StatusPrinter printer(c.mode);
        ASSERT_FALSE(printer.address().isEmpty());
        const PortTest test = PortTest::Prepare("COM3", printer.address(), 0);
        const PortTestOutcome outcome = test.Run();
        EXPECT_TRUE(outcome.received) << outcome.message.toStdString();
        EXPECT_EQ(outcome.message, c.message);
        const QList<QByteArray> streams = printer.waitForStreams(1, 5000);
        ASSERT_EQ(streams.size(), 1);
        // The requests travel in the same stream as the text, so they are taken out before the
        // comparison.
        EXPECT_EQ(WithoutStatusRequests(streams[0]), test.Bytes());
    }
    // Switched off, the printer is not asked.
    StatusRequests(false);
    // A printer out of paper would change the message if it were asked, so the plain message shows
    // that it was not; the count confirms it.
    StatusPrinter printer(Mode::PaperEnd);
    EXPECT_EQ(PortTest::Prepare("COM3", printer.address(), 0).Run().message, kReceived + '.');
    EXPECT_EQ(printer.requests(), 0);
}

TEST_F(PortTestTest, ADeviceTakesTheTestOnlyWhenItIsAPrinterThatIsThere)
{
    const QString fifo = dir.file("impressora");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    dir.write("plain.txt", "");
    const QString plain = dir.file("plain.txt");
    const QString missing = dir.file("nao-ha");

    // Nobody reads the FIFO yet. An ordinary open for writing would wait for a reader, so the test
    // has to come back with an error instead of hanging.
    PortTestOutcome outcome = PortTest::Prepare("COM1", fifo, 0).Run();
    EXPECT_FALSE(outcome.received);
    EXPECT_TRUE(
        outcome.message.startsWith(kNotReceived + fifo + ": nenhum programa está lendo o FIFO ("))
        << outcome.message.toStdString();

    // The reader is opened before Run, on the same thread, and O_NONBLOCK lets it open with no
    // writer there. The bytes then wait in the FIFO until they are read below.
    const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_NE(reader, -1);
    const PortTest test = PortTest::Prepare("COM1", fifo, 0);
    outcome = test.Run();
    EXPECT_TRUE(outcome.received) << outcome.message.toStdString();
    QByteArray got(4096, '\0');
    const ssize_t size = read(reader, got.data(), got.size());
    close(reader);
    EXPECT_EQ(got.left(size), test.Bytes());

    outcome = PortTest::Prepare("LPT1", plain, 0).Run();
    EXPECT_FALSE(outcome.received);
    EXPECT_EQ(outcome.message,
              kNotReceived + "O dispositivo " + plain +
                  " da porta LPT1 (DispositivoLPT1) não é uma impressora: é um arquivo comum. Use "
                  "um dispositivo de caractere, um FIFO ou tcp://ENDEREÇO:PORTA.");
    EXPECT_EQ(dir.read("plain.txt"), "") << "a plain file is never written";

    outcome = PortTest::Prepare("LPT1", missing, 0).Run();
    EXPECT_FALSE(outcome.received);
    EXPECT_TRUE(outcome.message.startsWith(kNotReceived + missing +
                                           ": o dispositivo ou arquivo não existe ("))
        << outcome.message.toStdString();
    // Trying a device must not create a file under its name.
    EXPECT_FALSE(QFile::exists(missing));
}

// The speed on screen is the one tried, not the saved one.
TEST_F(PortTestTest, ASerialLineIsTestedAtTheSpeedOnScreen)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_NE(master, -1);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString line = QString::fromLocal8Bit(ptsname(master));
    // Kept open across Run so that the line's settings can still be read after the print has
    // closed its own descriptor.
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_NE(slave, -1);
    ConfigWrite("VelocidadeCOM2", "9600");

    const PortTest test = PortTest::Prepare("COM2", line, 19200);
    // The line ends on both sides show that the speed has a line of its own.
    EXPECT_TRUE(CodePageToWide(test.Bytes(), CP_IBM860).contains("\r\nVelocidade: 19200\r\n"));
    EXPECT_TRUE(test.Run().received);
    termios settings{};
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), speed_t(B19200));
    QByteArray got(4096, '\0');
    // Waits up to two seconds for output. One read may return just part of it, so what came is
    // compared as the beginning of the text.
    pollfd waiting{master, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 2000), 1);
    const ssize_t size = read(master, got.data(), got.size());
    EXPECT_TRUE(test.Bytes().startsWith(got.left(size)));
    close(slave);
    close(master);
}

TEST_F(PortTestTest, APortWithoutADeviceTestsItsOwn)
{
    // A blank device gives the port's own, numbered from zero: COM1 is ttyS0 and COM4 is ttyS3. A
    // device that is given wins.
    const struct
    {
        QString port;
        QString device;
        QString target;
    } cases[] = {
        {"COM1", "", "/dev/ttyS0"},
        {"COM4", "", "/dev/ttyS3"},
        {"LPT2", "", TPrinterPort::DefaultDevice("LPT2")},
        {"COM1", "tcp://10.0.0.1:9100", "tcp://10.0.0.1:9100"},
    };
    // The saved device is not the one on screen.
    ConfigWrite("DispositivoCOM1", "tcp://192.168.0.50:9100");
    // Only the target is looked at and Run is not called, so the network address is never
    // contacted.
    for (const auto& c : cases)
        EXPECT_EQ(PortTest::Prepare(c.port, c.device, 0).Target(), c.target);
    // The LPT2 case above takes its expected value from DefaultDevice itself, so the number is
    // pinned here and the directory left open.
    EXPECT_TRUE(TPrinterPort::DefaultDevice("LPT2").endsWith("/lp1"));
}

} // namespace
