/*
 * Takes port settings through their whole course: ini lines become rows, edited rows are checked
 * and saved, and the saved lines are read back by the code that prints. Rows are compared as text
 * with Load's result, and the file is compared byte for byte, so a line rewritten for no reason
 * shows up. TPrinterPort, CheckPrintSetup and TDirectOutput then read the same Caixa01.ini, which
 * ties what the settings code writes to what a print does. A pseudo-terminal lets the last test
 * read back the speed a print leaves on a line. The row helpers rely on the lists keeping the
 * order of PortSettings::Ports().
 */
#include "print/PortSettings.h"

#include "TempAppDir.h"
#include "common/AppError.h"
#include "print/PrnConfig.h"
#include "print/TDirectOutput.h"
#include "print/TPrinterPort.h"
#include "settings/Settings.h"

#include <QDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Puts each row on a line of its own with brackets round the fields, so that an empty device or a
// stray blank is visible when a comparison fails. The result is UTF-8, as the accented literals it
// is compared with are.
std::string Shown(const QList<PortSetting>& rows)
{
    std::string text;
    for (const PortSetting& row : rows)
        text += (row.port + " [" + row.device + "] [" + row.speed + "]\n").toStdString();
    return text;
}

// Blank rows in the order of Ports(), which Row needs to find its place. A blank field stands for
// the system's device or the line's own speed.
QList<PortSetting> Untouched()
{
    QList<PortSetting> rows;
    for (const QString& port : PortSettings::Ports())
        rows.append({port, {}, {}});
    return rows;
}

// The reference points into the caller's list, so assigning to it edits the row in place. The list
// must hold one row per port in the order of Ports(); a name not in Ports() would give index -1,
// which the list cannot take.
PortSetting& Row(QList<PortSetting>& rows, const QString& port)
{
    return rows[PortSettings::Ports().indexOf(port)];
}

// An empty result means the save went through. Only AppError is turned into text; another
// exception leaves the helper and fails the test.
QString SaveError(const QList<PortSetting>& rows)
{
    try {
        PortSettings::Save(rows);
        return QString();
    } catch (const AppError& e) {
        return e.message();
    }
}

// Each test gets its own fixture object, and so a new directory; no ini file is carried from one
// test to the next.
class PortSettingsTest : public ::testing::Test
{
protected:
    TempAppDir dir;
};

// Blanks and a 0 speed are how people write these lines by hand; the window reads them as
// the print does.
TEST_F(PortSettingsTest, AHandWrittenFileLoadsAsThePrintReadsIt)
{
    // The file is in a single-byte code page, where \xe1 is á, while the expected text is UTF-8.
    // The speed of 0 loads as blank, the LPT2 speed is dropped because a parallel port has none,
    // and the unusable COM4 speed is kept as text so that it can still be shown.
    dir.write("Caixa01.ini", "[Config]\r\nDispositivoCOM1=tcp://192.168.0.50:9100\r\n"
                             "DispositivoLPT1 =  /dev/usb/lp0 \r\nVelocidadeCOM2=19200\r\n"
                             "VelocidadeCOM3=0\r\nVelocidadeCOM4=r\xe1pida\r\n"
                             "VelocidadeLPT2=9600\r\n");
    // Rows come in port order, LPT before COM, and not in the order of the file's lines. A port
    // with no line still has its row.
    EXPECT_EQ(Shown(PortSettings::Load()), "LPT1 [/dev/usb/lp0] []\n"
                                           "LPT2 [] []\n"
                                           "LPT3 [] []\n"
                                           "LPT4 [] []\n"
                                           "COM1 [tcp://192.168.0.50:9100] []\n"
                                           "COM2 [] [19200]\n"
                                           "COM3 [] []\n"
                                           "COM4 [] [rápida]\n");
}

TEST_F(PortSettingsTest, SavedPortsAreWhereThePrintSendsItsBytes)
{
    dir.write("Caixa01.ini", "[Config]\r\nEmpresa=Pastelaria\r\n");
    QList<PortSetting> rows = Untouched();
    Row(rows, "COM1").device = " 192.168.0.50 ";
    Row(rows, "COM2").device = "/dev/null";
    Row(rows, "COM2").speed = "9600";
    Row(rows, "LPT3").device = "impressora.local:9101";
    PortSettings::Save(rows);

    // New lines go after the existing ones in port order, device before speed, so LPT3 comes first
    // although COM1 was edited first. Ports left blank add no line, and the unrelated Empresa line
    // stays.
    EXPECT_EQ(dir.read("Caixa01.ini"), "[Config]\r\nEmpresa=Pastelaria\r\n"
                                       "DispositivoLPT3=tcp://impressora.local:9101\r\n"
                                       "DispositivoCOM1=tcp://192.168.0.50:9100\r\n"
                                       "DispositivoCOM2=/dev/null\r\n"
                                       "VelocidadeCOM2=9600\r\n");
    EXPECT_EQ(TPrinterPort::Target("COM1"), "tcp://192.168.0.50:9100");
    EXPECT_EQ(TPrinterPort::Target("LPT3"), "tcp://impressora.local:9101");
    EXPECT_EQ(TPrinterPort::Target("COM2"), "/dev/null");
    EXPECT_EQ(TPrinterPort::LineSpeed("COM2"), 9600);
    EXPECT_EQ(Shown(PortSettings::Load()), "LPT1 [] []\n"
                                           "LPT2 [] []\n"
                                           "LPT3 [tcp://impressora.local:9101] []\n"
                                           "LPT4 [] []\n"
                                           "COM1 [tcp://192.168.0.50:9100] []\n"
                                           "COM2 [/dev/null] [9600]\n"
                                           "COM3 [] []\n"
                                           "COM4 [] []\n");

    // Back to the system's device and the line's own speed.
    Row(rows, "COM2") = {"COM2", "", ""};
    PortSettings::Save(rows);
    // With both fields blank, COM2 falls back to the second serial device, ttyS1, and speed 0
    // means that none is set.
    EXPECT_EQ(TPrinterPort::Target("COM2"), "/dev/ttyS1");
    EXPECT_EQ(TPrinterPort::LineSpeed("COM2"), 0);
}

// A port the technician did not change keeps its line byte for byte, however it was written.
TEST_F(PortSettingsTest, OnlyTheChangedPortsAreWritten)
{
    // The blanks round the equals sign, the comment and the 0 speed are all things a rewrite would
    // lose. COM2 loads as blank while its line says 0, so a save has to compare what the lines
    // mean and not their text.
    const QByteArray handWritten = "[Config]\r\n; impressora da cozinha\r\n"
                                   "DispositivoCOM1 = tcp://192.168.0.50:9100 \r\n"
                                   "VelocidadeCOM2=0\r\n";
    dir.write("Caixa01.ini", handWritten);
    PortSettings::Save(PortSettings::Load());
    EXPECT_EQ(dir.read("Caixa01.ini"), handWritten);

    QList<PortSetting> rows = PortSettings::Load();
    Row(rows, "LPT2").device = "/dev/null";
    PortSettings::Save(rows);
    EXPECT_EQ(dir.read("Caixa01.ini"), handWritten + "DispositivoLPT2=/dev/null\r\n");
}

TEST_F(PortSettingsTest, AWrongRowNamesItsPortAndNothingIsWritten)
{
    // The file must exist, because the COM4 case is refused for the kind of file found at that
    // path.
    dir.write("plain.txt", "");
    const QString plain = dir.file("plain.txt");
    // In each case, row replaces the whole row of port, and error is the full message expected
    // from both Check and Save.
    const struct
    {
        QString port;
        PortSetting row;
        QString error;
    } cases[] = {
        {"COM3",
         {"COM3", "10.0.0.300", ""},
         "Porta COM3: O endereço IP \"10.0.0.300\" é inválido: são quatro números de 0 a 255 "
         "separados por pontos, como 192.168.0.50."},
        {"LPT1",
         {"LPT1", "impressora:0", ""},
         "Porta LPT1: A porta \"0\" do endereço \"impressora:0\" é inválida: use um número de 1 "
         "a 65535 (as impressoras de rede costumam usar 9100)."},
        {"LPT2",
         {"LPT2", "dev/usb/lp0", ""},
         "Porta LPT2: o dispositivo \"dev/usb/lp0\" deve ser escrito a partir da raiz, como "
         "/dev/usb/lp0 ou /dev/ttyUSB0."},
        {"COM4",
         {"COM4", plain, ""},
         "O dispositivo " + plain +
             " da porta COM4 (DispositivoCOM4) não é uma impressora: é um arquivo comum. Use um "
             "dispositivo de caractere, um FIFO ou tcp://ENDEREÇO:PORTA."},
        {"COM1",
         {"COM1", "", "12345"},
         "Porta COM1: a velocidade \"12345\" não é uma velocidade de linha serial; escolha uma "
         "da lista."},
        {"COM2",
         {"COM2", "/dev/ttyUSB0", "rápida"},
         "Porta COM2: a velocidade \"rápida\" não é uma velocidade de linha serial; escolha uma "
         "da lista."},
    };
    // The rows leave COM1 blank in the cases that do not replace it, so a save that went through
    // would touch this line as well as add one for LPT4.
    const QByteArray before = "[Config]\r\nDispositivoCOM1=/dev/ttyUSB3\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        dir.write("Caixa01.ini", before);
        QList<PortSetting> rows = Untouched();
        // A right change before the wrong row is not written either.
        Row(rows, "LPT4").device = "192.168.0.9";
        // LPT4 has index 3, so its good change comes before the wrong row in the COM cases and
        // after it in the LPT1 and LPT2 ones.
        Row(rows, c.port) = c.row;
        // Check reports the row's index and a message without throwing, while Save throws the same
        // message. Both are asked on the same rows so that the two cannot drift apart.
        const PortSettingsCheck check = PortSettings::Check(rows);
        EXPECT_EQ(check.wrongRow, PortSettings::Ports().indexOf(c.port));
        EXPECT_EQ(check.message, c.error);
        EXPECT_EQ(SaveError(rows), c.error);
        EXPECT_EQ(dir.read("Caixa01.ini"), before);
    }
}

// Returns the message of a refused setup, or empty when it passes. CheckPrintSetup takes no
// arguments, so the ini file must be written before the call.
QString CheckError()
{
    try {
        CheckPrintSetup();
        return QString();
    } catch (const AppError& e) {
        return e.message();
    }
}

// A speed the line cannot take is refused before any voucher number is taken, as the other
// numbers of the file are.
TEST_F(PortSettingsTest, ASerialSpeedIsCheckedBeforeThePrint)
{
    const QString file = QDir::toNativeSeparators(dir.file("Caixa01.ini"));
    // Two rules apply in turn. 5000000 and -9600 fall outside 50 to 4000000 and get the range
    // message; 12345 is inside the range but is no serial speed, so it gets the other one. 0 and
    // blank pass although they are below 50, since they mean that the line keeps its speed.
    const struct
    {
        QByteArray setting;
        QString error;
    } cases[] = {
        {"VelocidadeCOM1=9600", {}},
        {"VelocidadeCOM1=0", {}},
        {"VelocidadeCOM1=", {}},
        {"VelocidadeCOM2=12345", {}}, // not the saved port's
        {"VelocidadeCOM1=12345",
         "A configuração VelocidadeCOM1=12345 do arquivo " + file +
             " não é uma velocidade de linha serial. Use 9600, 19200, 38400, 57600 ou 115200, "
             "por exemplo, ou apague a linha para manter a velocidade da linha."},
        {"VelocidadeCOM1=5000000", "A configuração VelocidadeCOM1=5000000 do arquivo " + file +
                                       " está fora do intervalo permitido (50 a 4000000). "
                                       "Corrija o arquivo de configurações."},
        {"VelocidadeCOM1=-9600", "A configuração VelocidadeCOM1=-9600 do arquivo " + file +
                                     " está fora do intervalo permitido (50 a 4000000). "
                                     "Corrija o arquivo de configurações."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.constData());
        // PrnTipo=1 with PrnPorta=COM1 makes the port the print's destination. Its device does not
        // exist, so opening it has to fail in each case, and what is tested is which failure comes
        // first.
        dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=COM1\r\nDispositivoCOM1=" +
                                     QFile::encodeName(dir.file("missing")) + "\r\n" + c.setting +
                                     "\r\n");
        EXPECT_EQ(CheckError(), c.error);
        QString failure;
        try {
            TDirectOutput::Open("COM1");
            ADD_FAILURE() << "the port opened";
        } catch (const AppError& notOpened) {
            failure = notOpened.message();
        }
        // The print names the same problem, or else the missing device.
        EXPECT_EQ(failure.startsWith("A configuração"), !c.error.isEmpty())
            << failure.toStdString();
    }
}

// The far end of a pseudo-terminal stands in for a serial printer's line.
class SerialLine
{
public:
    // A failure at any step leaves m_slave at -1, which path() reports as empty; the caller must
    // test that before using the line. O_NOCTTY keeps the terminal from becoming the controlling
    // one of the test process.
    SerialLine()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        // ptsname may reuse its buffer on the next call, so the name is copied at once.
        m_path = QString::fromLocal8Bit(ptsname(m_master));
        // Held open so that the line's settings outlast the print's close.
        m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    // Either descriptor may still be -1 when the constructor gave up early, so each is tested
    // before it is closed.
    ~SerialLine()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    QString path() const { return m_slave >= 0 ? m_path : QString(); }
    // The current settings are read first so that nothing but the speed changes.
    void setSpeed(speed_t speed) const
    {
        termios settings{};
        tcgetattr(m_slave, &settings);
        cfsetspeed(&settings, speed);
        tcsetattr(m_slave, TCSANOW, &settings);
    }
    // Settings belong to the terminal and not to a descriptor, so what the print set through its
    // own open is visible through m_slave.
    speed_t speed() const
    {
        termios settings{};
        tcgetattr(m_slave, &settings);
        return cfgetospeed(&settings);
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

TEST_F(PortSettingsTest, ASerialLineIsSetToItsSpeedOrKeepsItsOwn)
{
    // The line starts at 4800, a speed that no case asks for, so a line left alone can be told
    // from one that was set.
    const struct
    {
        QString port;
        QString speed; // VelocidadeCOM1
        speed_t expected;
    } cases[] = {
        {"COM1", "19200", B19200},
        {"COM1", "115200", B115200},
        {"COM1", "", B4800},
        {"COM1", "0", B4800},
        // Another port's speed, and a parallel port, leave the line alone.
        {"COM2", "19200", B4800},
        {"LPT1", "19200", B4800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.port + " " + c.speed).toStdString());
        SerialLine line;
        ASSERT_FALSE(line.path().isEmpty());
        line.setSpeed(B4800);
        // Written straight to the settings, without the checks of PortSettings::Save. The device
        // goes to the port of the case, while the speed always goes to COM1.
        ConfigWrite(SettingsKeys::Dispositivo(c.port), line.path());
        ConfigWrite("VelocidadeCOM1", c.speed);
        std::unique_ptr<TDirectOutput> output = TDirectOutput::Open(c.port);
        ASSERT_TRUE(output);
        output->Write("x");
        output->Close();
        EXPECT_EQ(line.speed(), c.expected);
        // The terminal goes away at the end of this pass, so its path must not stay saved for the
        // port. The speed needs no clearing because each pass writes it again.
        ConfigWrite(SettingsKeys::Dispositivo(c.port), QString());
    }
}

} // namespace
