#include "print/PrinterStatus.h"

#include "LoopbackSink.h"
#include "StatusPrinter.h"
#include "TempAppDir.h"
#include "Unprivileged.h"
#include "common/AppError.h"
#include "common/Seams.h"
#include "print/PrnConfig.h"
#include "print/TClassPrinter.h"
#include "print/TDirectOutput.h"
#include "print/TMemoPrint.h"
#include "print/TPrintUnconfirmed.h"
#include "print/TStatusRequests.h"
#include "settings/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Mode = StatusPrinter::Mode;

// What Close adds with the default setup: seven lines of one blank and the partial cut.
const QByteArray kTail = QByteArray(" \r\n").repeated(7) + "\x1bm\r\n";
const QByteArray kVoucher = "VALE N\xf8: 00001\r\n" + kTail;
const QByteArray kRequests = PrinterStatus::Requests();
const QString kNearEnd = QStringLiteral("Papel da impressora perto do fim");

// Byte streams compared as readable text, so that a failure shows where they differ.
std::string Shown(const QByteArray& bytes)
{
    std::string text;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n')
            text += "\\n\n";
        else if (byte >= 32 && byte < 127 && byte != '\\')
            text += c;
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QChar(u'0')).toStdString();
    }
    return text;
}

TEST(PrinterStatusParseTest, AnswersGiveTheStatusAndTheOperatorsWords)
{
    const struct
    {
        QByteArray answers;
        QString stop;
        QString warning;
        QString word;
    } cases[] = {
        {"\x12\x12\x12", "", "", "Pronta"},
        {"\x12\x12\x1e", "", kNearEnd, "Papel perto do fim"},
        {"\x12\x12\x16", "", kNearEnd, "Papel perto do fim"},
        {"\x12\x12\x1a", "", kNearEnd, "Papel perto do fim"},
        {"\x1a\x32\x72", "Impressora sem papel", "", "Sem papel"},
        // Either sensor bit, or the printer having stopped for it, means no paper; the
        // near-end bits beside it no longer matter.
        {"\x12\x12\x32", "Impressora sem papel", "", "Sem papel"},
        {"\x12\x12\x52", "Impressora sem papel", "", "Sem papel"},
        {"\x1a\x32\x12", "Impressora sem papel", "", "Sem papel"},
        {"\x12\x12\x7e", "Impressora sem papel", "", "Sem papel"},
        {"\x1a\x16\x12", "Tampa da impressora aberta", "", "Tampa aberta"},
        {"\x1a\x52\x12", "Impressora com erro", "", "Com erro"},
        {"\x1a\x1a\x12", "Impressora fora de linha", "", "Fora de linha"},
        {"\x1a\x12\x1e", "Impressora fora de linha", kNearEnd, "Fora de linha"},
        // Several causes at once: paper end, cover open, error, offline, in that order.
        {"\x1a\x76\x72", "Impressora sem papel", "", "Sem papel"},
        {"\x1a\x56\x12", "Tampa da impressora aberta", "", "Tampa aberta"},
        // Bits the status has no use for: drawer, feed button, waiting for recovery.
        {"\x3e\x1a\x12", "Impressora fora de linha", "", "Fora de linha"},
        {"\x36\x12\x12", "", "", "Pronta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.answers));
        const std::optional<PrinterStatus> status = PrinterStatus::Parse(c.answers);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(PrinterStopMessage(*status), c.stop);
        EXPECT_EQ(PrinterWarningMessage(*status), c.warning);
        EXPECT_EQ(PrinterStatusWord(*status), c.word);
    }
}

TEST(PrinterStatusParseTest, BytesWithoutTheFixedBitsOrAWrongCountAreNoAnswer)
{
    const QByteArray notAnswers[] = {
        "",
        "\x12\x12",
        "\x12\x12\x12\x12",
        QByteArray("\x12\x12\x00", 3),
        "\x92\x12\x12", // bit 7 set
        "\x12\x13\x12", // bit 0 set: XOFF
        "\x12\x12\x11", // XON
        "\x10\x12\x12", // bit 1 clear: the first byte of an automatic status
        "\x12\x02\x12", // bit 4 clear
    };
    for (const QByteArray& bytes : notAnswers)
        EXPECT_FALSE(PrinterStatus::Parse(bytes).has_value()) << Shown(bytes);
}

// The check before an issue names the port and where it goes, and that no number was used.
QString Refused(const QString& stop, const StatusPrinter& printer)
{
    return stop + " na porta LPT1 (" + printer.address() + "). Nenhum número foi usado.";
}

class PrinterStatusTest : public ::testing::Test
{
protected:
    PrinterStatusTest()
    {
        TClassPrinter::SetFileOpener([](const QString&) {});
        Route(QString());
    }
    ~PrinterStatusTest() override { TClassPrinter::SetFileOpener(nullptr); }

    // The saved destination direct to LPT1, whose device is address; extra lines after.
    void Route(const QString& address, const QByteArray& extra = {})
    {
        dir.write("Caixa01.ini", "[Config]\r\nVisualizar=N\xe3o\r\nPrnTipo=1\r\nPrnPorta=LPT1\r\n"
                                 "DispositivoLPT1=" +
                                     QFile::encodeName(address) + "\r\n" + extra);
    }
    static void PrintVoucher()
    {
        TClassPrinter printer;
        printer.SetPort(QStringLiteral("LPT1"));
        printer.Open();
        printer.PrintLn(QStringLiteral("VALE N°: 00001"));
        printer.Close();
    }
    // The error's message, or empty when none was raised; *interrupted says whether it was
    // one that counts the voucher as used.
    static QString ErrorOf(const std::function<void()>& action, bool* interrupted = nullptr)
    {
        try {
            action();
        } catch (const AppError& e) {
            if (interrupted)
                *interrupted = dynamic_cast<const TPrintInterrupted*>(&e) != nullptr;
            return e.message();
        }
        return QString();
    }

    TempAppDir dir;
};

// A stopping status is raised before the first byte, as a plain error: nothing is on paper
// and the voucher's number is not used. A printer that can print is asked again after the
// last byte, so the stream holds the requests on both sides of the voucher.
TEST_F(PrinterStatusTest, EachStateOfTheNetworkPrinterRefusesWarnsOrConfirms)
{
    const struct
    {
        Mode mode;
        QString refusal;
        QString warning;
    } cases[] = {
        {Mode::Ready, "", ""},
        {Mode::NearEnd, "", kNearEnd},
        {Mode::PaperEnd, "Impressora sem papel", ""},
        {Mode::CoverOpen, "Tampa da impressora aberta", ""},
        {Mode::Offline, "Impressora fora de linha", ""},
        {Mode::Error, "Impressora com erro", ""},
    };
    for (const auto& c : cases) {
        StatusPrinter printer(c.mode);
        SCOPED_TRACE(printer.address().toStdString() + " " + c.refusal.toStdString());
        Route(printer.address());
        bool interrupted = false;
        EXPECT_EQ(ErrorOf(PrintVoucher, &interrupted), c.refusal);
        EXPECT_FALSE(interrupted);
        const QList<QByteArray> streams = printer.waitForStreams(1, 5000);
        ASSERT_EQ(streams.size(), 1);
        EXPECT_EQ(Shown(streams[0]),
                  Shown(c.refusal.isEmpty() ? kRequests + kVoucher + kRequests : kRequests));
        EXPECT_EQ(TClassPrinter::TakePrinterWarning(), c.warning);
        EXPECT_EQ(TClassPrinter::TakePrinterWarning(), "");
    }
}

// Once the voucher has gone out its number counts, whatever the printer says afterwards.
TEST_F(PrinterStatusTest, PrinterThatStopsDuringThePrintLeavesItUnconfirmed)
{
    TStatusRequests::SetWaits(-1, 300);
    const struct
    {
        Mode before;
        Mode after;
        QString cause;
        QByteArray received;
    } cases[] = {
        {Mode::Ready, Mode::PaperEnd, "Impressora sem papel", kRequests + kVoucher + kRequests},
        {Mode::NearEnd, Mode::CoverOpen, "Tampa da impressora aberta",
         kRequests + kVoucher + kRequests},
        {Mode::Ready, Mode::Offline, "Impressora fora de linha", kRequests + kVoucher + kRequests},
        {Mode::StopsMidPrint, Mode::StopsMidPrint, "Impressora parou de responder",
         kRequests + kVoucher.left(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause.toStdString());
        StatusPrinter printer(c.before);
        Route(printer.address());
        TClassPrinter driver;
        driver.SetTitle(QStringLiteral("VALE"));
        driver.SetPort(QStringLiteral("LPT1"));
        driver.Open();
        printer.setMode(c.after);
        driver.PrintLn(QStringLiteral("VALE N°: 00001"));
        try {
            driver.Close();
            ADD_FAILURE() << "confirmed";
        } catch (const TPrintUnconfirmed& e) {
            EXPECT_EQ(e.message(), "Ficha não confirmada pela impressora: " + c.cause);
        }
        const QList<QByteArray> streams = printer.waitForStreams(1, 5000);
        ASSERT_EQ(streams.size(), 1);
        EXPECT_EQ(Shown(streams[0]), Shown(c.received));
    }
}

// What the voucher issue relies on: a refusal before the print leaves the number unused, an
// unconfirmed print counts it.
TEST_F(PrinterStatusTest, DocumentBuilderCountsAnUnconfirmedVoucherButNotARefusedOne)
{
    StatusPrinter printer(Mode::PaperEnd);
    Route(printer.address());
    const auto print = [] {
        TMemoPrint document;
        document.SetTitle(QStringLiteral("VALE"));
        document.AddLine(QStringLiteral("VALE N°: 00001"));
        document.Print();
    };
    bool interrupted = true;
    EXPECT_EQ(ErrorOf(print, &interrupted), "Impressora sem papel");
    EXPECT_FALSE(interrupted);

    TStatusRequests::SetWaits(-1, 300);
    StatusPrinter jamming(Mode::StopsMidPrint);
    Route(jamming.address());
    EXPECT_EQ(ErrorOf(print, &interrupted),
              "Ficha não confirmada pela impressora: Impressora parou de responder");
    EXPECT_TRUE(interrupted);
}

// A printer that speaks no status costs one wait in the run and prints exactly what it did
// before; the run's memory of it is a seam that every test starts without.
TEST_F(PrinterStatusTest, SilentPrinterPrintsAsBeforeAndIsAskedOncePerRun)
{
    StatusPrinter printer(Mode::Silent);
    Route(printer.address());
    PrintVoucher();
    PrintVoucher();
    EXPECT_EQ(CheckPrinterReady(), "");
    const QList<QByteArray> streams = printer.waitForStreams(2, 5000);
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(Shown(streams[0]), Shown(kRequests + kVoucher));
    EXPECT_EQ(Shown(streams[1]), Shown(kVoucher));
    EXPECT_EQ(printer.requests(), 3);
    EXPECT_EQ(printer.streamsSoFar().size(), 2) << "the check opened the port";

    ResetSeams();
    TempAppDir again;
    again.write("Caixa01.ini", dir.read("Caixa01.ini"));
    PrintVoucher();
    EXPECT_EQ(printer.waitForStreams(3, 5000).size(), 3);
    EXPECT_EQ(printer.requests(), 6);
}

// Switched off, no request is sent and a printer out of paper gets the voucher as before.
TEST_F(PrinterStatusTest, SettingDecidesWhetherAnyRequestIsSent)
{
    const struct
    {
        QByteArray line; // the setting's line, if any
        bool on;
    } cases[] = {
        {"", true},
        {"PrnStatus=Sim", true},
        {"PrnStatus=N\xe3o", false},
        {"PrnStatus=0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.constData());
        StatusPrinter printer(Mode::PaperEnd);
        Route(printer.address(), c.line + "\r\n");
        EXPECT_EQ(TStatusRequests::Enabled(), c.on);
        const QString refusal = c.on ? QStringLiteral("Impressora sem papel") : QString();
        EXPECT_EQ(ErrorOf([] { CheckPrinterReady(); }), c.on ? Refused(refusal, printer) : "");
        EXPECT_EQ(ErrorOf(PrintVoucher), refusal);
        TPrnDialogoResult destination = LoadPrnConfig();
        EXPECT_EQ(PrinterStatusText(destination), c.on ? "Sem papel" : "Não consultada");
        const QList<QByteArray> streams = printer.waitForStreams(c.on ? 3 : 1, 5000);
        if (c.on) {
            EXPECT_EQ(streams, QList<QByteArray>(3, kRequests));
        } else {
            EXPECT_EQ(streams, QList<QByteArray>{kVoucher});
            EXPECT_EQ(printer.requests(), 0);
        }
    }
}

// The check before numbers are taken opens the port, asks and prints nothing. The warning of
// paper near its end is told once in the run, whether the check or a print met it first.
TEST_F(PrinterStatusTest, ReadinessCheckAsksWithoutPrinting)
{
    const struct
    {
        Mode mode;
        QString error;
        QString warning;
    } cases[] = {
        {Mode::Ready, "", ""},
        {Mode::NearEnd, "", kNearEnd},
        {Mode::PaperEnd, "Impressora sem papel", ""},
        {Mode::CoverOpen, "Tampa da impressora aberta", ""},
        {Mode::Offline, "Impressora fora de linha", ""},
        {Mode::Error, "Impressora com erro", ""},
        {Mode::Silent, "", ""},
    };
    for (const auto& c : cases) {
        StatusPrinter printer(c.mode);
        SCOPED_TRACE(printer.address().toStdString());
        Route(printer.address());
        QString warning;
        EXPECT_EQ(ErrorOf([&] { warning = CheckPrinterReady(); }),
                  c.error.isEmpty() ? "" : Refused(c.error, printer));
        EXPECT_EQ(warning, c.warning);
        EXPECT_EQ(printer.waitForStreams(1, 5000), QList<QByteArray>{kRequests});
    }
    StatusPrinter nearEnd(Mode::NearEnd);
    Route(nearEnd.address());
    EXPECT_EQ(CheckPrinterReady(), "");
    PrintVoucher();
    EXPECT_EQ(TClassPrinter::TakePrinterWarning(), "");

    // Destinations that cannot answer are not opened: FILE.TXT would be emptied.
    dir.write("FILE.TXT", "anterior");
    for (const QByteArray& settings :
         {QByteArray("PrnTipo=1\r\nPrnPorta=FILE"), QByteArray("PrnTipo=0\r\nPrnPorta=LPT1"),
          QByteArray("PrnTipo=2\r\nPrnPorta=LPT1")}) {
        StatusPrinter printer(Mode::PaperEnd);
        dir.write("Caixa01.ini", "[Config]\r\n" + settings + "\r\nDispositivoLPT1=" +
                                     QFile::encodeName(printer.address()) + "\r\n");
        EXPECT_EQ(CheckPrinterReady(), "") << settings.constData();
        EXPECT_EQ(PrinterStatusText(LoadPrnConfig()), "Não consultada") << settings.constData();
        EXPECT_EQ(printer.requests(), 0) << settings.constData();
    }
    EXPECT_EQ(dir.read("FILE.TXT"), "anterior");
}

TEST_F(PrinterStatusTest, TestPageNamesTheStateAndAsksEvenASilentPrinter)
{
    const struct
    {
        Mode mode;
        QString word;
    } cases[] = {
        {Mode::Ready, "Pronta"},          {Mode::NearEnd, "Papel perto do fim"},
        {Mode::PaperEnd, "Sem papel"},    {Mode::CoverOpen, "Tampa aberta"},
        {Mode::Offline, "Fora de linha"}, {Mode::Error, "Com erro"},
        {Mode::Silent, "Sem resposta"},
    };
    for (const auto& c : cases) {
        StatusPrinter printer(c.mode);
        Route(printer.address());
        EXPECT_EQ(PrinterStatusText(LoadPrnConfig()), c.word);
        EXPECT_EQ(PrinterStatusText(LoadPrnConfig()), c.word);
        EXPECT_EQ(printer.waitForStreams(2, 5000), QList<QByteArray>(2, kRequests));
    }
    Route(QStringLiteral("tcp://127.0.0.1:%1").arg(ClosedLoopbackPort()));
    EXPECT_EQ(PrinterStatusText(LoadPrnConfig()), "Sem resposta");
}

// Only a network printer and a character device can answer; a file or a FIFO is never asked,
// and opening one only to ask it would empty or block it.
TEST_F(PrinterStatusTest, OnlyNetworkPrintersAndCharacterDevicesCanAnswer)
{
    StatusPrinter network(Mode::Ready);
    StatusPrinter serial(Mode::Ready, StatusPrinter::Line::Serial);
    ASSERT_FALSE(serial.address().isEmpty());
    const QByteArray fifo = QFile::encodeName(dir.file("fila"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    const int reader = open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_NE(reader, -1);
    dir.write("saida.prn", "");
    const struct
    {
        QString port;
        QString device; // DispositivoLPT2, when the port is LPT2
        bool answers;
    } cases[] = {
        {"FILE.TXT", {}, false},           {dir.file("saida.prn"), {}, false},
        {"LPT2", dir.file("fila"), false}, {"LPT2", network.address(), true},
        {"LPT2", serial.address(), true},  {serial.address(), {}, true},
        {"/dev/null", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString() + " " + c.device.toStdString());
        SetConfigStr(QStringLiteral("DispositivoLPT2"), c.device);
        EXPECT_EQ(TDirectOutput::MayAnswer(c.port), c.answers);
        const std::unique_ptr<TDirectOutput> output = TDirectOutput::Open(c.port);
        ASSERT_TRUE(output);
        EXPECT_EQ(output->CanAnswer(), c.answers);
    }
    close(reader);
}

TEST_F(PrinterStatusTest, SerialPrinterAnswersOnItsLine)
{
    const struct
    {
        Mode mode;
        QString refusal;
        QByteArray received;
    } cases[] = {
        {Mode::Ready, "", kRequests + kVoucher + kRequests},
        {Mode::PaperEnd, "Impressora sem papel", kRequests},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        StatusPrinter printer(c.mode, StatusPrinter::Line::Serial);
        ASSERT_FALSE(printer.address().isEmpty());
        Route(printer.address());
        EXPECT_EQ(ErrorOf(PrintVoucher), c.refusal);
        EXPECT_EQ(Shown(printer.waitForBytes(c.received.size(), 5000)), Shown(c.received));
    }
}

// A printer that takes its bytes at 100 a second is asked after the last byte only once it has
// taken them all: the wait runs from there, however long the line needs, so the print is
// confirmed. One that keeps silent once it has taken them all still leaves it unconfirmed.
TEST_F(PrinterStatusTest, SlowPrinterIsAskedOnceItHasTakenEveryByte)
{
    TStatusRequests::SetWaits(-1, 300);
    // Longer than the socket's smallest receive buffers, so that the sender's queue holds bytes
    // for seconds.
    const QStringList lines(30, QStringLiteral("RELATORIO DE FICHAS 0123456789 ABCDEFGH"));
    const struct
    {
        StatusPrinter::Line line;
        Mode after;
        QString error;
    } cases[] = {
        // Some ten seconds: the socket's own buffers take the first kilobyte at once.
        {StatusPrinter::Line::Network, Mode::Ready, ""},
        {StatusPrinter::Line::Serial, Mode::Ready, ""},
        {StatusPrinter::Line::Serial, Mode::Silent,
         "Relatório não confirmado pela impressora: Impressora parou de responder"},
    };
    for (const auto& c : cases) {
        StatusPrinter printer(Mode::Ready, c.line, 100);
        SCOPED_TRACE(printer.address().toStdString() + " " + c.error.toStdString());
        ASSERT_FALSE(printer.address().isEmpty());
        Route(printer.address());
        TClassPrinter driver;
        driver.SetTitle(QStringLiteral("RELATORIO"));
        driver.SetPort(QStringLiteral("LPT1"));
        driver.Open();
        printer.setMode(c.after);
        for (const QString& line : lines)
            driver.PrintLn(line);
        EXPECT_EQ(ErrorOf([&driver] { driver.Close(); }), c.error);
        EXPECT_EQ(printer.requests(), 6);
    }
}

// A printer device the operator may write to but not read prints as it always did: the
// device opens for writing only, and nothing asks it.
TEST_F(PrinterStatusTest, DeviceThatMayOnlyBeWrittenPrintsUnasked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    StatusPrinter printer(Mode::PaperEnd, StatusPrinter::Line::Serial);
    ASSERT_FALSE(printer.address().isEmpty());
    Route(printer.address());
    const QByteArray device = QFile::encodeName(printer.address());
    ASSERT_EQ(::chmod(device.constData(), 0602), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const std::string report = RunAsUnprivileged([] {
        try {
            PrintVoucher();
            return std::string("printed");
        } catch (const AppError& e) {
            return e.message().toStdString();
        }
    });
    if (report.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, "printed");
    EXPECT_EQ(Shown(printer.waitForBytes(kVoucher.size(), 5000)), Shown(kVoucher));
    EXPECT_EQ(printer.requests(), 0);
}

} // namespace
