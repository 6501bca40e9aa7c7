#include "LoopbackSink.h"
#include "TempAppDir.h"
#include "Unprivileged.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/SystemError.h"
#include "print/TClassPrinter.h"
#include "print/TNetworkOutput.h"
#include "print/TPrinterPort.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// What Close adds with the default setup: seven lines of one blank and the partial cut.
const QByteArray kTail = QByteArray(" \r\n").repeated(7) + "\x1bm\r\n";
// First line of the message when Open fails. The cause follows after a line break, which is why
// the tests split messages at the first one.
const QString kOpenError = QStringLiteral("@Erro ao abrir a porta da impressora!");

// Byte streams compared as readable text, so that a failure shows where they differ.
std::string Shown(const QByteArray& bytes)
{
    std::string text;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xe3 would be negative, fail the range tests
        // wrongly and be formatted as a negative number.
        const auto byte = static_cast<unsigned char>(c);
        // A line feed is shown as an escape and also breaks the line, so a failure lists the print
        // line by line. The backslash itself is written as \x5c, so text in a print cannot look
        // like an escape.
        if (byte == '\n')
            text += "\\n\n";
        else if (byte >= 32 && byte < 127 && byte != '\\')
            text += c;
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QChar(u'0')).toStdString();
    }
    return text;
}

// Base of the direct-mode tests. The settings file is written before a driver is made, so the
// driver finds a setup there and works with its own defaults for the keys left out, such as 40
// columns and 7 closing blank lines.
class DirectPrinterTest : public ::testing::Test
{
protected:
    DirectPrinterTest()
    {
        // The setup already written once, as on every run but the first. Status requests off:
        // these tests compare the exact bytes a port gets; the requests are PrinterStatusTest's.
        dir.write(QStringLiteral("Caixa01.ini"),
                  "[Config]\r\nVisualizar=N\xe3o\r\nPrnStatus=N\xe3o\r\n");
        // The opener is a static hook that holds a pointer to this fixture, so it must be taken
        // out again before the fixture goes.
        TClassPrinter::SetFileOpener([this](const QString& path) { opened.append(path); });
    }
    // The destructor body runs before the members are destroyed, so the hook is gone while the
    // list it appends to still exists.
    ~DirectPrinterTest() override { TClassPrinter::SetFileOpener(nullptr); }

    // Prints the lines to FILE.TXT and returns what the file holds afterwards.
    QByteArray PrintToFile(const QStringList& lines)
    {
        // A new driver is made for each call, so settings changed between two calls take effect in
        // the second. The file is read after Close because the blank lines and the cut are written
        // there.
        TClassPrinter printer;
        printer.SetPort(QStringLiteral("FILE"));
        printer.Open();
        for (const QString& line : lines)
            printer.PrintLn(line);
        printer.Close();
        return dir.read(QStringLiteral("FILE.TXT"));
    }

    TempAppDir dir;
    QStringList opened;
};

TEST_F(DirectPrinterTest, FileTxtGetsEachLineInWindows1252ThenBlankLinesAndCut)
{
    // The header prints date and time to the minute, so the 59 seconds must be dropped and not
    // rounded up: the expected text is 09:05.
    SetFixedClock(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 59)));
    TClassPrinter printer;
    // Blanks around FILE are ignored, and Port then gives the full name FILE.TXT.
    printer.SetPort(QStringLiteral(" FILE\t"));
    printer.Open();
    EXPECT_EQ(printer.Port(), "FILE.TXT");
    printer.PrintHead(QStringLiteral("Padaria São João"), QStringLiteral("VALE N°: 00042"));
    // The euro sign exists in Windows-1252 as 0x80, while the Chinese character does not and
    // becomes a question mark.
    printer.PrintLn(QStringLiteral("Pão de queijo €2 中"), false);
    printer.PrintLn(QStringLiteral("TAMANHOFONTE14"));
    printer.PrintFooter(QStringLiteral("Caixa01"));
    printer.Close();
    SetFixedClock(QDateTime());

    const QByteArray rule = QByteArray(40, '-') + "\r\n";
    // Left, text and right add up to the 40 columns. With an odd remainder the extra blank goes to
    // the left: "Caixa01" has 7 characters, which leaves 33 blanks, 17 before and 16 after.
    const auto centred = [](int left, const QByteArray& text, int right) {
        return QByteArray(left, ' ') + text + QByteArray(right, ' ') + "\r\n";
    };
    // The digit 2 after the euro byte is written as \x32 because a hex escape takes in all hex
    // digits that follow, and \x802 would be read as one number. TAMANHOFONTE14 leaves no trace in
    // the stream.
    const QByteArray expected =
        rule + centred(12, "Padaria S\xe3o Jo\xe3o", 12) + centred(13, "VALE N\xb0: 00042", 13) +
        centred(11, "07/03/2026 - 09:05", 11) + rule + "P\xe3o de queijo \x80\x32 ?\r\n" + rule +
        centred(17, "Caixa01", 16) + rule + kTail;
    EXPECT_EQ(Shown(dir.read(QStringLiteral("FILE.TXT"))), Shown(expected));
    EXPECT_EQ(opened, QStringList{dir.file(QStringLiteral("FILE.TXT"))});
}

// One input line with its expected bytes. The name becomes part of the test's name, where
// GoogleTest accepts letters and digits but no blanks.
struct LineCase
{
    const char* name;
    QString line;
    QByteArray bytes; // what the line puts before the closing tail
};

class LineCommandTest : public DirectPrinterTest, public ::testing::WithParamInterface<LineCase>
{};

TEST_P(LineCommandTest, PrintsTheLineOrActsOnItsCommand)
{
    EXPECT_EQ(Shown(PrintToFile({GetParam().line})), Shown(GetParam().bytes + kTail));
}

// Exactly the default width of 40 columns, so one more character on the line is what forces a
// break.
const QString k40 = QStringLiteral("1234567890").repeated(4);

// Cut is looked for before skip, and skip before font size, wherever the word stands in the line.
// The digits come from the whole line: in "TAMANHOFONTE12 PULARLINHAS" the 12 becomes the number
// of blank lines. Just the number 1 selects the total cut; 0, 10 or none give the partial one.
// 99999999999 does not fit an int and skips nothing. The search comes before the break at the
// width, so a keyword starting at column 36 or 41 still acts and the text before it is not
// printed. The emoji, two UTF-16 units, gives one question mark.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineCommandTest,
    ::testing::Values(LineCase{"Empty", "", "\r\n"},
                      LineCase{"ExactlyTheWidth", k40, k40.toLatin1() + "\r\n"},
                      LineCase{"RestIsTrimmed", k40 + "  abcde \t",
                               k40.toLatin1() + "\r\nabcde\r\n"},
                      LineCase{"BlankRestPrintsNothing", k40 + "     ", k40.toLatin1() + "\r\n"},
                      LineCase{"RestContinuesOverSeveralLines", k40 + k40 + "x",
                               k40.toLatin1() + "\r\n" + k40.toLatin1() + "\r\nx\r\n"},
                      LineCase{"SkipWithDigit", "PULARLINHAS3", QByteArray(" \r\n").repeated(3)},
                      LineCase{"SkipWithoutDigits", "PULARLINHAS", ""},
                      LineCase{"SkipNumberTooBig", "PULARLINHAS 99999999999", ""},
                      LineCase{"CutWithoutDigits", "CORTARPAPEL", "\x1bm\r\n"},
                      LineCase{"CutZero", "CORTARPAPEL0", "\x1bm\r\n"},
                      LineCase{"CutOne", "xx CORTARPAPEL 1 yy", "\x1bw\r\n"},
                      LineCase{"CutTen", "CORTARPAPEL 10", "\x1bm\r\n"},
                      LineCase{"CutBeforeSkip", "PULARLINHAS2 CORTARPAPEL", "\x1bm\r\n"},
                      LineCase{"SkipBeforeFontWithAllDigits", "TAMANHOFONTE12 PULARLINHAS",
                               QByteArray(" \r\n").repeated(12)},
                      LineCase{"FontWritesNothing", "TAMANHOFONTE14", ""},
                      LineCase{"LowerCaseIsText", "cortarpapel 1", "cortarpapel 1\r\n"},
                      LineCase{"CharactersTheCodePageLacks", "a😀b中\u00a0", "a?b?\xa0\r\n"},
                      LineCase{"KeywordBeyondTheWidthTakesTheLine", k40 + "PULARLINHAS", ""},
                      LineCase{"KeywordAcrossTheWidthTakesTheLine",
                               QStringLiteral("a").repeated(35) + "PULARLINHAS2",
                               QByteArray(" \r\n").repeated(2)}),
    [](const auto& info) { return std::string(info.param.name); });

// The narrowest page the settings allow; below it the setup is refused (see the range
// tests).
TEST_F(DirectPrinterTest, ColumnCountOfOnePrintsOneCharacterPerLine)
{
    SetConfigInt(SettingsKeys::NumCol, 1);
    // The two bytes of the cut stay together although the width is one, so a cut given as codes is
    // not broken into lines as text is.
    EXPECT_EQ(PrintToFile({QStringLiteral("abc")}), "a\r\nb\r\nc\r\n" + kTail);
}

TEST_F(DirectPrinterTest, CutSettingIsBytesOnlyInTheHashNotation)
{
    struct Case
    {
        QString setting;
        QByteArray bytes;
    };
    // Each part must be a hash and a number that fits a byte; blanks around the parts are allowed.
    // "#29,#86,#1" gives the bytes 1d 56 01, and 56 is the letter V. One bad part, such as 256, an
    // empty part after a trailing comma or a wrong separator, turns the whole setting into plain
    // text.
    const Case cases[] = {
        {"#29,#86,#1", "\x1dV\x01\r\n"},
        {" #27 , #105 ", "\x1bi\r\n"},
        {"#0", QByteArray(1, '\0') + "\r\n"},
        {"#256", "#256\r\n"},
        {"#27,", "#27,\r\n"},
        {"#27;#109", "#27;#109\r\n"},
        {"Corte ç", "Corte \xe7\r\n"},
    };
    for (const Case& c : cases) {
        SetConfigStr(SettingsKeys::CorteParcial, c.setting);
        // No lines are printed, so the file holds just what Close writes: seven blank lines and
        // the cut setting under test.
        EXPECT_EQ(Shown(PrintToFile({})), Shown(QByteArray(" \r\n").repeated(7) + c.bytes))
            << c.setting.toStdString();
    }
}

// A cut setting is sent as a line of text; keywords in it are never acted on again, so a
// setting naming the cut keyword itself cannot cut forever.
TEST_F(DirectPrinterTest, CutSettingHoldingAKeywordIsSentAsText)
{
    struct Case
    {
        QString partial;
        QString total;
        QStringList lines;
        QByteArray bytes;
    };
    const QByteArray blanks = QByteArray(" \r\n").repeated(7);
    // A CORTARPAPEL line sends the setting at once, and Close sends the partial one again after
    // the blank lines, so the second case shows the text twice. In the third case CORTARPAPEL1
    // picks the total setting, while Close still uses the partial one and ends with ESC m.
    const Case cases[] = {
        {"CORTARPAPEL", "#27,#119", {}, blanks + "CORTARPAPEL\r\n"},
        {"CORTARPAPEL",
         "#27,#119",
         {"CORTARPAPEL"},
         "CORTARPAPEL\r\n" + blanks + "CORTARPAPEL\r\n"},
        {"#27,#109", "CORTARPAPEL1", {"CORTARPAPEL1"}, "CORTARPAPEL1\r\n" + blanks + "\x1bm\r\n"},
        {"PULARLINHAS3", "#27,#119", {}, blanks + "PULARLINHAS3\r\n"},
        {"TAMANHOFONTE14", "#27,#119", {}, blanks + "TAMANHOFONTE14\r\n"},
        // Cut at the width as any line; the continuation is not a command either.
        {k40 + "CORTARPAPEL", "#27,#119", {}, blanks + k40.toLatin1() + "\r\nCORTARPAPEL\r\n"},
    };
    for (const Case& c : cases) {
        SetConfigStr(SettingsKeys::CorteParcial, c.partial);
        SetConfigStr(SettingsKeys::CorteTotal, c.total);
        EXPECT_EQ(Shown(PrintToFile(c.lines)), Shown(c.bytes))
            << c.partial.toStdString() << " / " << c.total.toStdString();
    }
}

TEST_F(DirectPrinterTest, FileTxtTwiceKeepsOnlyTheSecondPrintAndOpensItEachTime)
{
    // The first print is the longer one, so bytes left over from it would show behind the second
    // if the file were not emptied on opening.
    PrintToFile({QStringLiteral("primeira impressão, bem mais longa")});
    EXPECT_EQ(PrintToFile({QStringLiteral("segunda")}), "segunda\r\n" + kTail);
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(DirectPrinterTest, PortNamesAreNormalisedExactly)
{
    struct Case
    {
        QString given;
        QString normalised;
        QString file; // written in the working directory, or FILE.TXT in the program's
    };
    // FILE is recognised in capitals alone, after trimming. Other names are kept as given, even
    // the leading blank of " saida.prn", and are used as file paths.
    const Case cases[] = {
        {"FILE", "FILE.TXT", "FILE.TXT"},
        {"\t FILE \r\n", "FILE.TXT", "FILE.TXT"},
        {"none", "none", "none"},
        {"file", "file", "file"},
        {"FILE.TXT", "FILE.TXT", "FILE.TXT"},
        {" saida.prn", " saida.prn", " saida.prn"},
    };
    const QString previous = QDir::currentPath();
    // Names such as "none" are relative paths and land in the working directory. Pointing it at
    // the test's folder lets dir.read find them and lets them go with the folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const Case& c : cases) {
        // Three of the cases write FILE.TXT, so an earlier result is removed first and cannot pass
        // for the present one.
        QFile::remove(dir.file(c.file));
        TClassPrinter printer;
        printer.SetPort(c.given);
        printer.Open();
        EXPECT_EQ(printer.Port(), c.normalised);
        EXPECT_EQ(printer.Printer(), nullptr);
        printer.PrintLn(QStringLiteral("é"));
        printer.Close();
        // Only FILE.TXT is in Windows-1252; any other name is a port, in code page 860.
        EXPECT_EQ(dir.read(c.file).left(3), c.file == "FILE.TXT" ? "\xe9\r\n" : "\x82\r\n")
            << c.given.toStdString();
    }
    // Three cases lead to FILE.TXT and each is handed to the viewer. The other three are ports,
    // and nothing is opened for them.
    EXPECT_EQ(opened.size(), 2 + 1);
    QDir::setCurrent(previous);
}

// A loopback listener whose queue is full: a connection to it is neither accepted nor
// refused, as a printer that does not answer.
class SilentListener
{
public:
    SilentListener()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in the address is still 0, so the system picks a free one. getsockname writes
        // it back into the same structure, which the filler then connects to.
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 0) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no loopback listener: " << std::strerror(errno);
        m_port = ntohs(address.sin_port);
        // The one connection the queue holds.
        m_filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The kernel completes this connection without an accept call. Both sockets stay open as
        // long as the object lives, which keeps the queue full; later attempts then run into their
        // timeout.
        if (::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "cannot fill the queue: " << std::strerror(errno);
    }
    ~SilentListener()
    {
        close(m_filler);
        close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
};

// Every failure names, beneath the usual message, the device, file or address and why.
TEST_F(DirectPrinterTest, UnopenablePortRaisesWithItsCauseAndWritesNothing)
{
    const QString missingDevice = QStringLiteral("/dev/fichas-impressora-inexistente");
    const QByteArray fifo = QFile::encodeName(dir.file("fila"));
    // Nobody opens this FIFO for reading. Opening it for writing without blocking then fails with
    // ENXIO, where a blocking open would wait for a reader and hang the test.
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("pasta"));
    SilentListener silent;
    // Keeps the case with the silent listener short. The timeout is static and would reach into
    // later tests, so it is set again after the loop.
    TNetworkOutput::SetConnectTimeout(200);
    const QString refused = QStringLiteral("tcp://127.0.0.1:%1").arg(ClosedLoopbackPort());
    const QString noAnswer = QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port());
    const auto because = [](const QString& what, const QString& reason, int error) {
        return what + QStringLiteral(": ") + reason + QStringLiteral(" (") +
               SystemErrorText(error) + u')';
    };
    const QString missing = QStringLiteral("o dispositivo ou arquivo não existe");
    // The same obstacle is tried both as a path given directly and as the device set for a port
    // name, and both must give the same cause. Each port name occurs once, so a device set for one
    // case cannot influence another.
    const struct
    {
        QString port;
        QString device; // DispositivoX for a port name; empty for a path or a plain port
        QString cause;  // the line beneath the usual message
    } cases[] = {
        {dir.file("missing/out.prn"), {}, because(dir.file("missing/out.prn"), missing, ENOENT)},
        {dir.file("pasta"), {}, because(dir.file("pasta"), "é uma pasta", EISDIR)},
        {dir.file("fila"),
         {},
         because(dir.file("fila"), "nenhum programa está lendo o FIFO", ENXIO)},
        {"LPT2", dir.file("missing/lp1"), because(dir.file("missing/lp1"), missing, ENOENT)},
        {"LPT3", dir.file("fila"),
         because(dir.file("fila"), "nenhum programa está lendo o FIFO", ENXIO)},
        {"LPT4", missingDevice, because(missingDevice, missing, ENOENT)},
        {missingDevice, {}, because(missingDevice, missing, ENOENT)},
        {"COM3", refused, because(refused, "conexão recusada", ECONNREFUSED)},
        {"COM1", noAnswer, because(noAnswer, "a impressora não respondeu a tempo", ETIMEDOUT)},
        {"COM4", "tcp://127.0.0.1",
         "tcp://127.0.0.1: endereço de rede incompleto ou inválido; use tcp://ENDEREÇO:PORTA"},
        // Which words the resolver gives depends on the machine; they follow in brackets.
        {"COM2", "tcp://nao-existe.invalid:9100",
         "tcp://nao-existe.invalid:9100: endereço não encontrado ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString() + " " + c.device.toStdString());
        // The device is stored under the key of its port name. Paths have no such key and are
        // opened as they stand.
        if (!c.device.isEmpty())
            SetConfigStr(SettingsKeys::Dispositivo(c.port), c.device);
        TClassPrinter printer;
        printer.SetPort(c.port);
        try {
            printer.Open();
            ADD_FAILURE() << "opened";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message().section(u'\n', 0, 0), kOpenError);
            const QString cause = e.message().section(u'\n', 1);
            // An expected cause ending in an open bracket is only a beginning. The real one must
            // start with it, close the bracket and hold at least one character in between, which
            // is why the length must exceed the prefix by more than one.
            if (c.cause.endsWith(u'('))
                EXPECT_TRUE(cause.startsWith(c.cause) && cause.endsWith(u')') &&
                            cause.size() > c.cause.size() + 1)
                    << cause.toStdString();
            else
                EXPECT_EQ(cause, c.cause);
        }
    }
    TNetworkOutput::SetConnectTimeout(-1);
    // A failed open leaves nothing behind: neither the missing folder nor a file under the
    // device's name was created, and the folder used as a port is still empty.
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
    EXPECT_FALSE(QFileInfo::exists(missingDevice));
    EXPECT_TRUE(QDir(dir.file("pasta")).isEmpty());
}

// The system's reason is Portuguese whatever language the system speaks; a cause without
// words of its own keeps the system's.
TEST_F(DirectPrinterTest, TheSystemsReasonIsPortugueseUnderLangC)
{
    // setlocale returns a pointer into storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string before = setlocale(LC_MESSAGES, nullptr);
    setlocale(LC_MESSAGES, "C");
    EXPECT_EQ(SystemErrorText(ECONNREFUSED), "Conexão recusada");
    EXPECT_EQ(SystemErrorText(EACCES), "Permissão negada");
    EXPECT_EQ(SystemErrorText(ENOSPC), "Não há espaço disponível no dispositivo");
    // EDOM stands for the errors without a Portuguese text of their own; for these the result is
    // what strerror gives.
    EXPECT_EQ(SystemErrorText(EDOM), QString::fromLocal8Bit(std::strerror(EDOM)));
    const QString refused = QStringLiteral("tcp://127.0.0.1:%1").arg(ClosedLoopbackPort());
    SetConfigStr(SettingsKeys::Dispositivo("COM3"), refused);
    TClassPrinter printer;
    printer.SetPort("COM3");
    try {
        printer.Open();
        ADD_FAILURE() << "opened";
    } catch (const AppError& e) {
        // The two halves have different sources: the lower-case reason is the driver's and the
        // bracketed one comes from SystemErrorText. Both must be Portuguese although the message
        // locale is C.
        EXPECT_TRUE(e.message().endsWith(": conexão recusada (Conexão recusada)"))
            << e.message().toStdString();
    }
    setlocale(LC_MESSAGES, before.c_str());
}

// A device named for a port is written to only when it is a character device or a FIFO; a
// plain file there is refused before it is opened, so it is neither emptied nor written.
TEST_F(DirectPrinterTest, DeviceNamedForAPortMustBeAPrinter)
{
    dir.write("impressora.txt", "não apague");
    ASSERT_TRUE(QDir(dir.path()).mkdir("pasta"));
    const QByteArray fifo = QFile::encodeName(dir.file("fila"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    // Opened without blocking, the reading end returns at once although there is no writer yet.
    // While it is open the driver can open the FIFO for writing, and what it writes stays in the
    // pipe until the read below.
    const int reader = open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_NE(reader, -1);
    const QString advice =
        QStringLiteral(". Use um dispositivo de caractere, um FIFO ou tcp://ENDEREÇO:PORTA.");
    const struct
    {
        QString port;
        QString device;
        QString refusal; // empty when the device is taken
    } cases[] = {
        {"LPT1", dir.file("impressora.txt"),
         "O dispositivo " + dir.file("impressora.txt") +
             " da porta LPT1 (DispositivoLPT1) não é uma impressora: é um arquivo comum" + advice},
        {"COM2", dir.file("pasta"),
         "O dispositivo " + dir.file("pasta") +
             " da porta COM2 (DispositivoCOM2) não é uma impressora: é uma pasta" + advice},
        {"LPT3", dir.file("fila"), {}},
        {"COM1", "/dev/null", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        SetConfigStr(SettingsKeys::Dispositivo(c.port), c.device);
        if (c.refusal.isEmpty()) {
            // CheckPort and Open must agree on every device. CheckPort raises the bare refusal,
            // while Open puts the usual message and a line break before the same text.
            EXPECT_NO_THROW(TClassPrinter::CheckPort(c.port));
            TClassPrinter printer;
            printer.SetPort(c.port);
            printer.Open();
            printer.PrintLn(QStringLiteral("ok"));
            printer.Close();
            continue;
        }
        try {
            TClassPrinter::CheckPort(c.port);
            ADD_FAILURE() << "the check let it pass";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        TClassPrinter printer;
        printer.SetPort(c.port);
        try {
            printer.Open();
            ADD_FAILURE() << "opened";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), kOpenError + u'\n' + c.refusal);
        }
    }
    char received[64] = {};
    // "ok" with its line end makes 4 bytes and the tail 25, seven times three plus four, so 29 of
    // the 64 bytes are filled. CheckPort added nothing to the pipe, and the print to /dev/null
    // went elsewhere.
    EXPECT_EQ(read(reader, received, sizeof received), 4 + kTail.size());
    close(reader);
    // The refusal comes before the file is opened for writing, so its content is still there after
    // both the check and the attempt to print.
    EXPECT_EQ(dir.read("impressora.txt"), "não apague");
    EXPECT_TRUE(QDir(dir.file("pasta")).isEmpty());
}

// FILE.TXT lies in the data folder, which other users may write: their link in its place is
// not followed, whether it leads to a file or to nothing yet, and the operator is told why.
TEST_F(DirectPrinterTest, AnotherUsersLinkInPlaceOfFileTxtIsNeverWrittenThrough)
{
    TempAppDir elsewhere; // the operator's own files, out of the shared folder
    // Set after the second TempAppDir exists, so that the program's folder is the shared one
    // whatever that object has set up for itself.
    SetAppPathOverride(dir.path());
    SetComputerNameOverride(QStringLiteral("caixa01"));
    elsewhere.write("meu.txt", "meu");
    // The first target exists and could be overwritten; the second does not, and opening a link to
    // it with creation allowed would make it.
    for (const QString target : {"meu.txt", "criado-pelo-link"}) {
        SCOPED_TRACE(target.toStdString());
        // Removes the link left by the previous round. Removing a link does not touch the file it
        // leads to.
        QFile::remove(dir.file("FILE.TXT"));
        // An empty answer means that the link was planted, and one starting with "skip: " that
        // this machine cannot do it. Any other text fails the test.
        const std::string planted = PlantForeignLink(dir.file("FILE.TXT"), elsewhere.file(target));
        if (planted.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << planted;
        ASSERT_EQ(planted, "");

        try {
            TClassPrinter::CheckPort(QStringLiteral("FILE"));
            ADD_FAILURE() << "the check let it pass";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().contains(dir.file("FILE.TXT")) &&
                        e.message().contains("link simbólico de outro usuário"))
                << e.message().toStdString();
        }
        TClassPrinter printer;
        printer.SetPort(QStringLiteral("FILE"));
        try {
            printer.Open();
            ADD_FAILURE() << "opened";
        } catch (const AppError& e) {
            // Open gives the usual first line and the reason beneath it, while CheckPort above is
            // searched as a whole because its message has no such first line to split off.
            EXPECT_EQ(e.message().section(u'\n', 0, 0), kOpenError);
            const QString cause = e.message().section(u'\n', 1);
            EXPECT_TRUE(cause.contains(dir.file("FILE.TXT")) &&
                        cause.contains("link simbólico de outro usuário"))
                << e.message().toStdString();
        }
        // The target is unchanged, the missing one was not created and the link is still a link,
        // so the driver did not clear it away to make room either.
        EXPECT_EQ(elsewhere.read("meu.txt"), "meu");
        EXPECT_FALSE(QFile::exists(elsewhere.file("criado-pelo-link")));
        EXPECT_TRUE(QFileInfo(dir.file("FILE.TXT")).isSymLink());
    }
    // The viewer must not be started for a print that never opened its file.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DirectPrinterTest, TheOperatorsOwnLinkInPlaceOfFileTxtIsFollowed)
{
    TempAppDir elsewhere;
    SetAppPathOverride(dir.path());
    SetComputerNameOverride(QStringLiteral("caixa01"));
    elsewhere.write("meu.txt", "antigo, mais longo");
    // The link is made by the user running the test, so its owner is the one who prints. That
    // alone separates this case from the one before.
    ASSERT_TRUE(QFile::link(elsewhere.file("meu.txt"), dir.file("FILE.TXT")));
    EXPECT_NO_THROW(TClassPrinter::CheckPort(QStringLiteral("FILE")));
    EXPECT_EQ(PrintToFile({QStringLiteral("novo")}), "novo\r\n" + kTail);
    // Reading the target directly shows that the print went through the link and did not replace
    // it. The old text was longer than "novo", so the target was emptied first as well.
    EXPECT_EQ(elsewhere.read("meu.txt"), "novo\r\n" + kTail);
}

// A viewer that does not start leaves the print complete: the driver raises nothing and
// keeps one warning for the operator, given once in the run however often it happens.
TEST_F(DirectPrinterTest, ViewerThatDoesNotStartIsToldOnceAndFailsNoPrint)
{
    // The fixture's recording opener would stand in for the viewer, so it is taken out to let the
    // launcher be called.
    TClassPrinter::SetFileOpener(nullptr);
    bool starts = true;
    int launched = 0;
    // The launcher refers to local variables of this test, so it has to be removed before the test
    // returns. Changing starts later changes what it reports without setting it again.
    TClassPrinter::SetViewerLauncher([&](const QString& file) {
        EXPECT_EQ(file, dir.file("FILE.TXT"));
        ++launched;
        return starts;
    });
    EXPECT_EQ(PrintToFile({QStringLiteral("um")}), "um\r\n" + kTail);
    EXPECT_EQ(TClassPrinter::TakeViewerWarning(), "");

    starts = false;
    EXPECT_EQ(PrintToFile({QStringLiteral("dois")}), "dois\r\n" + kTail);
    EXPECT_EQ(TClassPrinter::TakeViewerWarning(),
              "O arquivo FILE.TXT foi gravado, mas não foi possível abri-lo no visualizador de "
              "textos. Abra-o pela pasta do programa: " +
                  dir.file("FILE.TXT"));
    // Taking the warning also clears it, so a second call finds nothing.
    EXPECT_EQ(TClassPrinter::TakeViewerWarning(), "");
    EXPECT_EQ(PrintToFile({QStringLiteral("três")}), "tr\xeas\r\n" + kTail);
    EXPECT_EQ(TClassPrinter::TakeViewerWarning(), "");
    // The viewer is still tried on every print. What happens once is the warning: the third print
    // failed to start it too, and left no message.
    EXPECT_EQ(launched, 3);
    TClassPrinter::SetViewerLauncher(nullptr);
}

// A printer device of a group the operator is not in: the usual message, and beneath it
// the device and the system's reason, so that the operator knows what to fix.
TEST_F(DirectPrinterTest, PortWithoutPermissionGivesTheSystemsReason)
{
    // A FIFO stands in for the device; its reader would get whatever reached it.
    const QString device = dir.file(QStringLiteral("lp0"));
    const QByteArray fifo = QFile::encodeName(device);
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    const int reader = open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_NE(reader, -1);
    // Done after the reader has opened the FIFO, since opening it needs the permission that is
    // removed here. A descriptor already open is not affected.
    ASSERT_EQ(::chmod(fifo.constData(), 0), 0);
    // Only the device is closed to the operator, not the folder or the settings.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    SetConfigStr(SettingsKeys::Dispositivo("LPT1"), device);

    // The print runs under an account without special rights, because root would pass the
    // permission check and the open would succeed. The result comes back as text: the error
    // message, "opened", or a reason to skip.
    const std::string report = RunAsUnprivileged([] {
        try {
            TClassPrinter printer;
            printer.SetPort(QStringLiteral("LPT1"));
            printer.Open();
            return std::string("opened");
        } catch (const AppError& e) {
            return e.message().toStdString();
        }
    });
    char received[16];
    // Read and closed before the skip is decided, so the descriptor is released on both paths. The
    // result is 0 with no writer, or -1 when nothing is waiting.
    const ssize_t got = read(reader, received, sizeof received);
    close(reader);
    if (report.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << report;
    // For a refused permission the system's text stands alone after the device, without a reason
    // of the driver's own and without brackets.
    const QString expected =
        kOpenError + u'\n' + device + QStringLiteral(": ") + SystemErrorText(EACCES);
    EXPECT_EQ(report, expected.toStdString());
    EXPECT_LE(got, 0) << "bytes reached the device";
}

TEST_F(DirectPrinterTest, WriteErrorRaisesTheInputOutputErrorAtTheLatestOnClose)
{
    const QString expected = QStringLiteral("Erro de entrada/saída ao gravar na porta /dev/full: "
                                            "Não há espaço disponível no dispositivo");
    // /dev/full accepts the open and fails each write with ENOSPC. One line may stay in a buffer
    // until Close, whereas 100000 lines, about 1.8 MB, can raise the error while lines are still
    // being printed. Both must end in the same message, so lines and Close share one try block.
    for (int lines : {1, 100000}) {
        TClassPrinter printer;
        printer.SetPort(QStringLiteral("/dev/full"));
        printer.Open();
        try {
            for (int i = 0; i < lines; ++i)
                printer.PrintLn(QStringLiteral("linha de um vale"));
            printer.Close();
            ADD_FAILURE() << "no error after " << lines << " lines";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
}

TEST_F(DirectPrinterTest, ReaderGoingAwayIsAnErrorNotTheEndOfTheProgram)
{
    const QByteArray fifo = QFile::encodeName(dir.file("fila"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    const int reader = open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_NE(reader, -1);
    TClassPrinter printer;
    printer.SetPort(dir.file("fila"));
    printer.Open();
    // The reader goes after Open has succeeded. Writing to a pipe without a reader raises SIGPIPE,
    // whose default action ends the process, so reaching the catch below shows that the driver
    // turns it into an error.
    close(reader);
    // This line stands outside the try block, so the test relies on a single line being accepted
    // and the failure coming from Close.
    printer.PrintLn(QStringLiteral("sem leitor"));
    try {
        printer.Close();
        ADD_FAILURE() << "the print to a pipe without reader succeeded";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith("Erro de entrada/saída ao gravar na porta"))
            << e.message().toStdString();
    }
}

TEST_F(DirectPrinterTest, NetworkPrinterGetsTheStreamAndADroppedOneRaises)
{
    LoopbackSink sink;
    SetConfigStr(SettingsKeys::Dispositivo("LPT1"),
                 QStringLiteral("tcp://127.0.0.1:%1").arg(sink.port()));
    TClassPrinter printer;
    printer.SetPort(QStringLiteral("LPT1"));
    printer.Open();
    // Port keeps the name that was chosen; the address behind it is looked up for the connection
    // alone.
    EXPECT_EQ(printer.Port(), "LPT1");
    printer.PrintLn(QStringLiteral("Ação"));
    printer.Close();
    const QList<QByteArray> streams = sink.waitForStreams(1, 5000);
    ASSERT_EQ(streams.size(), 1);
    // A port gets code page 860, where ç is 0x87 and ã is 0x84, unlike the Windows-1252 of
    // FILE.TXT.
    EXPECT_EQ(Shown(streams.at(0)), Shown("A\x87\x84o\r\n" + kTail));
    EXPECT_TRUE(opened.isEmpty());

    LoopbackSink dropping(LoopbackSink::Mode::DropAtOnce);
    TClassPrinter dropped;
    dropped.SetPort(QStringLiteral("tcp://127.0.0.1:%1").arg(dropping.port()));
    dropped.Open();
    try {
        // The first writes after the drop can still succeed, as the kernel takes the data before
        // it learns that the connection has gone. 200000 lines of 28 bytes make 5.6 MB, which
        // gives the error time to show during the loop or on Close.
        for (int i = 0; i < 200000; ++i)
            dropped.PrintLn(QStringLiteral("a impressora foi desligada"));
        dropped.Close();
        ADD_FAILURE() << "the print to a dropped connection succeeded";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith("Erro de entrada/saída ao gravar na porta tcp://"))
            << e.message().toStdString();
    }
}

// Two prints at once on two threads, each in its own code page, get each its own bytes: the
// encoder's tables are shared and built once, whichever thread asks first.
TEST_F(DirectPrinterTest, TwoPrintsOnTwoThreadsAtOnceEachGetTheirOwnBytes)
{
    LoopbackSink sink;
    SetConfigStr(SettingsKeys::Dispositivo("LPT1"),
                 QStringLiteral("tcp://127.0.0.1:%1").arg(sink.port()));
    constexpr int lines = 300;
    // The driver is created inside the function, so each thread has an object of its own and what
    // they share lies behind the class.
    const auto print = [](const QString& port) {
        TClassPrinter printer;
        printer.SetPort(port);
        printer.Open();
        for (int i = 0; i < lines; ++i)
            printer.PrintLn(QStringLiteral("Ação %1").arg(i));
        printer.Close();
    };
    // An exception leaving a thread's function would end the program. It is kept here instead and
    // looked at after the join, which also makes reading it from this thread well ordered.
    std::exception_ptr failure;
    std::thread network([&] {
        try {
            print(QStringLiteral("LPT1"));
        } catch (...) {
            failure = std::current_exception();
        }
    });
    print(QStringLiteral("FILE"));
    network.join();
    ASSERT_FALSE(failure);
    QByteArray toPort;
    QByteArray toFile;
    // Both streams hold the same 300 lines and differ in the two accented letters. A mix-up of the
    // tables or of the buffers would show as bytes of the other page or as lines out of order.
    for (int i = 0; i < lines; ++i) {
        toPort += "A\x87\x84o " + QByteArray::number(i) + "\r\n";
        toFile += "A\xe7\xe3o " + QByteArray::number(i) + "\r\n";
    }
    const QList<QByteArray> streams = sink.waitForStreams(1, 5000);
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(Shown(streams.at(0)), Shown(toPort + kTail));
    EXPECT_EQ(Shown(dir.read(QStringLiteral("FILE.TXT"))), Shown(toFile + kTail));
}

// After the last byte the driver waits for the printer to close its side: a reset then
// means the voucher did not print, while a printer that keeps the connection open past the
// wait has printed. Only the open one waits the whole time.
TEST_F(DirectPrinterTest, NetworkPrinterThatResetsFailsThePrintOneThatStaysOpenDoesNot)
{
    using Mode = LoopbackSink::Mode;
    // waitMs is the longest time the driver may wait for the other side to close, and fails tells
    // whether Close must raise.
    struct Case
    {
        const char* name;
        Mode mode;
        int waitMs;
        bool fails;
    };
    // Printers that end the connection themselves get a wait of 20 seconds, so a quick return
    // shows that the driver noticed the end and did not sit out the wait. The one that stays open
    // gets 300 ms, which it must use up.
    const Case cases[] = {
        {"closes when done", Mode::CloseWhenDone, 20000, false},
        {"stays open", Mode::StayOpen, 300, false},
        {"resets mid-voucher", Mode::ResetMidStream, 20000, true},
        {"resets when done", Mode::ResetWhenDone, 20000, true},
    };
    const QByteArray voucher = "VALE N\xf8: 00001\r\n" + kTail;
    for (const Case& c : cases) {
        // Set before the port is opened, since the wait is a static setting and not one of the
        // printer object.
        TNetworkOutput::SetNetworkCloseWait(c.waitMs);
        LoopbackSink sink(c.mode);
        const QString port = QStringLiteral("tcp://127.0.0.1:%1").arg(sink.port());
        TClassPrinter printer;
        printer.SetPort(port);
        printer.Open();
        printer.PrintLn(QStringLiteral("VALE N°: 00001"));
        QElapsedTimer timer;
        timer.start();
        // Only Close is guarded. The connection and the one line must go through in all four
        // cases, even where the printer later resets.
        try {
            printer.Close();
            EXPECT_FALSE(c.fails) << c.name;
        } catch (const AppError& e) {
            EXPECT_TRUE(c.fails) << c.name;
            EXPECT_EQ(e.message(), "Erro de entrada/saída ao gravar na porta " + port + ": " +
                                       SystemErrorText(ECONNRESET))
                << c.name;
        }
        const qint64 elapsed = timer.elapsed();
        // The lower bound proves that the driver really waited. The upper bound of 10 seconds lies
        // well under the 20 allowed, which leaves room for a slow machine.
        if (c.mode == Mode::StayOpen)
            EXPECT_GE(elapsed, c.waitMs) << c.name;
        else
            EXPECT_LT(elapsed, 10000) << c.name;

        const QList<QByteArray> streams = sink.waitForStreams(1, 5000);
        ASSERT_EQ(streams.size(), 1) << c.name;
        // With a reset in the middle the sink holds just the part that had arrived, whose length
        // can vary, so it is compared as a beginning of the voucher. In the other cases the whole
        // voucher must be there, even when the print is reported as failed.
        if (c.mode == Mode::ResetMidStream)
            EXPECT_TRUE(voucher.startsWith(streams.at(0))) << c.name;
        else
            EXPECT_EQ(Shown(streams.at(0)), Shown(voucher)) << c.name;
    }
    TNetworkOutput::SetNetworkCloseWait(-1);
}

// Reads what reached the master side of a pseudo-terminal until it stays quiet.
QByteArray ReadMaster(int master)
{
    QByteArray bytes;
    pollfd waiting{master, POLLIN, 0};
    char buffer[4096];
    // The master side gives no end of file while the test holds the slave open, so 300 ms without
    // new bytes counts as the end. The wait starts again after each read.
    while (poll(&waiting, 1, 300) == 1) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

TEST_F(DirectPrinterTest, SerialPortGetsRawCodePage860AndKeepsItsSpeed)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_NE(master, -1);
    // The slave can be opened only after both grantpt and unlockpt. O_NOCTTY in the open calls
    // keeps the terminal from becoming the controlling one of the test process.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString slavePath = QString::fromLocal8Bit(ptsname(master));
    // Held open so that the line's settings can be checked after the driver closes it.
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_NE(slave, -1);
    termios cooked{};
    ASSERT_EQ(tcgetattr(slave, &cooked), 0);
    // Puts the line in the state that would spoil a print: with these flags each line feed goes
    // out as a carriage return and a line feed, so "\r\n" would arrive as "\r\r\n". The driver has
    // to switch this off itself.
    cooked.c_oflag |= OPOST | ONLCR;
    cfsetospeed(&cooked, B9600);
    cfsetispeed(&cooked, B9600);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &cooked), 0);

    SetConfigStr(SettingsKeys::Dispositivo("COM1"), slavePath);
    TClassPrinter printer;
    printer.SetPort(QStringLiteral("COM1"));
    printer.Open();
    printer.PrintLn(QStringLiteral("Função ÇÃO"));
    printer.PrintLn(QStringLiteral("CORTARPAPEL1"));
    printer.Close();

    // In code page 860 Ç is 0x80 and Ã is 0x8e. CORTARPAPEL1 sends the total cut in the middle,
    // and Close still adds its blank lines and the partial cut.
    EXPECT_EQ(Shown(ReadMaster(master)), Shown("Fun\x87\x84o \x80\x8eO\r\n\x1bw\r\n" + kTail));
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    // The speed set above must survive, since the driver changes how bytes are treated and not the
    // rate. Output processing, line editing and echo must all be off.
    EXPECT_EQ(cfgetospeed(&after), speed_t(B9600));
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), 0u);
    close(slave);
    close(master);
}

TEST_F(DirectPrinterTest, FirstDriverWritesTheSetupOnceAndReadsItAfterwards)
{
    const QString ini = QStringLiteral("Caixa01.ini");
    ASSERT_TRUE(QFile::remove(dir.file(ini)));
    {
        TClassPrinter first;
    }
    const QByteArray written = dir.read(ini);
    EXPECT_EQ(written, "[Config]\r\n"
                       "NumCol=40\r\n"
                       "SepararLinhas=Sim\r\n"
                       "PularLinhas=7\r\n"
                       "CorteParcial=#27,#109\r\n"
                       "CorteTotal=#27,#119\r\n"
                       "NomeFonte=Consolas\r\n"
                       "Negrito=N\xe3o\r\n"
                       "TamFonte=8\r\n"
                       "Header1=\r\n"
                       "Header2=\r\n"
                       "Assinatura=N\xe3o\r\n"
                       "Visualizar=N\xe3o\r\n");

    SetConfigInt(SettingsKeys::NumCol, 48);
    SetConfigStr(SettingsKeys::Header1, QStringLiteral("Cabeçalho"));
    const QByteArray changed = dir.read(ini);
    TClassPrinter later;
    EXPECT_EQ(dir.read(ini), changed);
    EXPECT_EQ(later.Column(), 48);
    EXPECT_EQ(later.Header1(), "Cabeçalho");
    EXPECT_EQ(later.Header2(), "");
    EXPECT_FALSE(later.Visualize());
    // The stored "Não" switches the signature off; every document sets its own anyway.
    EXPECT_FALSE(later.Signature());
    EXPECT_TRUE(later.SeparateLines());
    EXPECT_EQ(later.Port(), "NONE");
    EXPECT_EQ(later.Title(), "Título");
    // The properties read the file anew at each access.
    SetConfigStr(SettingsKeys::Header2, QStringLiteral("Rodapé"));
    EXPECT_EQ(later.Header2(), "Rodapé");

    const TPrnDialogoResult setting = later.GetPrinterSetting();
    EXPECT_EQ(setting.Port, "NONE");
    EXPECT_EQ(setting.NumCol, 48);
    EXPECT_EQ(setting.Copies, 1);
    EXPECT_EQ(setting.PrinterIndex, -1);
}

TEST_F(DirectPrinterTest, ColumnAndFontSizeStayAsSetInDirectMode)
{
    SetConfigInt(SettingsKeys::NumCol, 48);
    SetConfigInt(SettingsKeys::TamFonte, 12);
    TClassPrinter printer;
    printer.SetPort(QStringLiteral("FILE"));
    printer.Open();
    // Neither the command in a line nor SetFontSize changes the size in direct mode: it stays at
    // the 12 of the settings, and the three column properties keep giving 48.
    printer.PrintLn(QStringLiteral("TAMANHOFONTE14"));
    printer.SetFontSize(pfs10);
    EXPECT_EQ(printer.FontSize(), pfs12);
    EXPECT_EQ(printer.Column(), 48);
    EXPECT_EQ(printer.ColCount(), 48);
    EXPECT_EQ(printer.ColWidth(), 48);
    printer.Rectangle(0, 0, 10, 10);
    printer.Close();
    // The font command and the rectangle put nothing into the stream, so just the tail from Close
    // is left.
    EXPECT_EQ(dir.read(QStringLiteral("FILE.TXT")), kTail);
}

} // namespace

TEST(PrinterPortTest, PortsMapToDevicesUnlessTheSettingsNameAnother)
{
    TempAppDir dir;
    // The blanks around the value are there on purpose: the expected target below has none.
    SetConfigStr(SettingsKeys::Dispositivo("COM2"), QStringLiteral(" /dev/ttyUSB0 "));
    SetConfigStr(SettingsKeys::Dispositivo("LPT3"), QStringLiteral("tcp://10.0.0.9:9100"));
    // Which node stands for LPT1 depends on the machine: the USB printer is taken when it exists,
    // otherwise the parallel port. The test makes the same choice when it runs.
    const QString lp0 = QFileInfo::exists("/dev/usb/lp0") ? QStringLiteral("/dev/usb/lp0")
                                                          : QStringLiteral("/dev/lp0");
    // COM ports count from 1 and the devices from 0, so COM4 becomes /dev/ttyS3. Names outside the
    // known ones, such as COM5, LPT0, lower-case lpt1 or "LPT1 " with a trailing blank, come back
    // unchanged and are then treated as paths.
    const std::pair<QString, QString> cases[] = {
        {"LPT1", lp0},          {"LPT3", "tcp://10.0.0.9:9100"},
        {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyUSB0"},
        {"COM4", "/dev/ttyS3"}, {"COM5", "COM5"},
        {"LPT0", "LPT0"},       {"lpt1", "lpt1"},
        {"LPT1 ", "LPT1 "},     {"/dev/usb/lp3", "/dev/usb/lp3"},
    };
    for (const auto& [port, target] : cases)
        EXPECT_EQ(TPrinterPort::Target(port), target) << port.toStdString();
    // The mapping is only read: the program never writes these keys.
    EXPECT_FALSE(ConfigKeyExists(SettingsKeys::Dispositivo("COM1")));
}
