#include "AppFixture.h"
#include "LoopbackSink.h"
#include "VoucherText.h"
#include "WaitFor.h"
#include "common/AtomicFile.h"
#include "common/CodePage.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "dataset/CatalogueLock.h"
#include "print/TClassPrinter.h"
#include "print/TMemoPrint.h"
#include "printui/PrnDialogo.h"
#include "printui/TFrmPrnDialogo.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// The far end of a pseudo-terminal standing in for a serial receipt printer; everything
// written to the line is drained as it arrives, so the writer never blocks.
class SerialPrinter
{
public:
    SerialPrinter()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_path = QString::fromLocal8Bit(ptsname(m_master));
        // Held open so that the line stays up between the vouchers' opens and closes.
        m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        m_thread = std::thread([this] { Drain(); });
    }
    ~SerialPrinter()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_slave);
        ::close(m_master);
    }
    QString path() const { return m_path; }
    // Waits for at least size bytes (a pseudo-terminal passes them on asynchronously),
    // then for any excess: it was written before a mark written now, and the line keeps its
    // order.
    QByteArray received(qsizetype size)
    {
        WaitFor([&] { return Size() >= size; });
        const QByteArray mark = QByteArrayLiteral("<fim da linha>");
        (void)!::write(m_slave, mark.constData(), size_t(mark.size()));
        WaitFor([&] {
            std::lock_guard lock(m_mutex);
            return m_bytes.endsWith(mark);
        });
        std::lock_guard lock(m_mutex);
        m_bytes.chop(m_bytes.endsWith(mark) ? mark.size() : 0);
        return m_bytes;
    }

private:
    // Takes the lock for itself, so received() must not hold m_mutex while it calls this: one
    // thread cannot lock a std::mutex twice.
    qsizetype Size()
    {
        std::lock_guard lock(m_mutex);
        return m_bytes.size();
    }
    void Drain()
    {
        char buffer[4096];
        while (!m_stop) {
            pollfd fd{m_master, POLLIN, 0};
            // The short timeout makes the loop look at m_stop even when nothing is printed.
            if (poll(&fd, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                // The lock covers just the append, since the test thread may ask for m_bytes while
                // printing still goes on.
                std::lock_guard lock(m_mutex);
                m_bytes.append(buffer, n);
            }
        }
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QByteArray m_bytes;
    std::thread m_thread;
};

class VoucherIssueTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        TClassPrinter::SetFileOpener([this](const QString& path) { opened << path; });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it has to go before the object does; the driver
        // hook may refer to locals of a test that has ended.
        TClassPrinter::SetFileOpener(nullptr);
        TMemoPrint::SetDriverHookForTesting(nullptr);
        AppFixture::TearDown();
    }
    // Writes a whole new settings file, so it belongs before any SetConfigBool or SetConfigStr
    // call whose value has to last.
    void RouteCom1To(const QString& device)
    {
        dir.write("Caixa01.ini", "[Config]\r\nDispositivoCOM1=" + device.toLocal8Bit() + "\r\n");
    }
    QByteArray StoredCatalogue() { return dir.read("Produtos.xml"); }

    QStringList opened;
};

const QString Company = QStringLiteral("QUORVEL'S SOFTWARE");

TEST_F(VoucherIssueTest, ThreeVouchersReachASerialPrinterAndAreCountedAtOnce)
{
    SerialPrinter printer;
    ASSERT_FALSE(printer.path().isEmpty());
    RouteCom1To(printer.path());
    // The line is compared byte for byte and answers no status requests: none are sent.
    SetConfigBool(SettingsKeys::PrnStatus, false);
    Start();
    IssueThroughWindows(*this, 0, "3", ChooseCom1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    QByteArray expected;
    // From counter 41 the three numbers are 42, 43 and 44, the first line reading "VALE N°: 00042
    // - 001/003"; the false argument asks for the port's code page 860.
    for (int k = 1; k <= 3; ++k)
        expected += ExpectedVoucherBytes(ExpectedVoucherLines(Company,
                                                              QStringLiteral("VALE N°: %1 - %2/003")
                                                                  .arg(41 + k, 5, 10, QChar(u'0'))
                                                                  .arg(k, 3, 10, QChar(u'0')),
                                                              QStringLiteral("PASTEL")),
                                         false);
    EXPECT_EQ(printer.received(expected.size()), expected);
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 44);
    // The new counter is in the file before the program ends.
    EXPECT_TRUE(StoredCatalogue().contains("Produto=\"Pastel\" Preco=\"1234.5\" Contador=\"44\""));
    // The destination chosen was saved by the dialog.
    EXPECT_EQ(ConfigRead("PrnPorta"), "COM1");
    EXPECT_EQ(ConfigRead("PrnTipo"), "1");
}

TEST_F(VoucherIssueTest, TheSavedFileDestinationKeepsOnlyTheLastVoucher)
{
    dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nPrnImpressora=0\r\n");
    Start();
    IssueThroughWindows(*this, 1, "3", [](TFrmPrnDialogo& dialog) {
        EXPECT_EQ(dialog.PortText(), "FILE");
        return true;
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The second product goes from 0 to 3 and each voucher rewrites the file, so number 00003 is
    // the one left to compare.
    const QByteArray expected = ExpectedVoucherBytes(
        ExpectedVoucherLines(Company, QStringLiteral("VALE N°: 00003 - 003/003"),
                             QStringLiteral("PÃO DE QUEIJO MAÇÃ CAFÉ CRèME")),
        true);
    EXPECT_EQ(dir.read("FILE.TXT"), expected);
    EXPECT_EQ(opened.size(), 3) << "the file is shown after each voucher";
    EXPECT_EQ(Data().Value(1, ProductField::Contador), 3);
}

// A product's or a company's name that reads like a printer command is printed as text, on
// a serial port and in FILE.TXT alike; the voucher's own steps still act.
TEST_F(VoucherIssueTest, NamesThatReadLikePrinterCommandsPrintAsText)
{
    // The command words stand at the start of a name or inside it, with and without digits
    // attached, among the products and the companies.
    const struct
    {
        const char* produto;
        const char* empresa;
    } cases[] = {
        {"PULARLINHAS DE CARNE", "QUORVEL'S SOFTWARE"}, {"CORTARPAPEL ESPECIAL", "CASA 1"},
        {"TAMANHOFONTE 99 X", "TAMANHOFONTE8"},         {"PASTEL 2", "CORTARPAPEL1 LTDA"},
        {"SUCO 12PULARLINHAS3", "PULARLINHAS 40"},
    };
    QByteArray rows;
    for (const auto& c : cases)
        rows += QByteArray("<ROW Id=\"") + QByteArray::number(rows.count("<ROW") + 1) +
                "\" Produto=\"" + c.produto + "\" Preco=\"6.5\" Contador=\"0\"/>";
    const QByteArray catalogue = dir.read("Produtos.xml");
    // Skips the nine characters of the opening ROWDATA tag, so that the copied file's field
    // definitions stay and its rows alone are replaced.
    const qsizetype begin = catalogue.indexOf("<ROWDATA>") + 9;
    for (bool toFile : {true, false}) {
        SerialPrinter printer;
        ASSERT_FALSE(printer.path().isEmpty());
        RouteCom1To(printer.path());
        SetConfigBool(SettingsKeys::PrnStatus, false);
        // Journals left by the first pass would raise the counters of the fresh catalogue, and the
        // second pass would no longer print 00001.
        for (const QString& month : QDir(dir.path()).entryList({"Movimento-*.csv"}))
            QFile::remove(dir.file(month));
        dir.write("Produtos.xml",
                  catalogue.left(begin) + rows + catalogue.mid(catalogue.indexOf("</ROWDATA>")));
        Start();
        Frm().ChkImprPreco()->setChecked(true);
        QByteArray expectedPort;
        for (int row = 0; row < int(std::size(cases)); ++row) {
            const auto& c = cases[row];
            Frm().EditEmpresa()->setText(QString::fromUtf8(c.empresa));
            IssueThroughWindows(*this, row, "1", [toFile](TFrmPrnDialogo& dialog) {
                if (!toFile)
                    return ChooseCom1(dialog);
                dialog.ChoosePrinter(int(
                    dialog.PrinterEntries().indexOf(QStringLiteral("Impressora Paralela (LPTx)"))));
                dialog.ChoosePort(int(PrnPortas().indexOf(QStringLiteral("FILE"))));
                return true;
            });
            // With the price box checked the price follows the name without a space, as in "PASTEL
            // 2R$ 6,50". Each row starts at 0, so its single voucher is 00001.
            const QByteArray expected = ExpectedVoucherBytes(
                ExpectedVoucherLines(QString::fromUtf8(c.empresa),
                                     QStringLiteral("VALE N°: 00001 - 001/001"),
                                     QString::fromUtf8(c.produto) + QStringLiteral("R$ 6,50")),
                toFile);
            // FILE.TXT holds the latest voucher and is compared row by row; the serial line keeps
            // growing, so its vouchers are gathered and compared after the loop.
            if (toFile) {
                EXPECT_EQ(dir.read("FILE.TXT"), expected) << c.produto;
            } else {
                expectedPort += expected;
            }
        }
        if (!toFile) {
            EXPECT_EQ(printer.received(expectedPort.size()), expectedPort);
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        Stop();
    }
}

// Every voucher of an issue to a network printer arrives as a stream of its own.
class NetworkVoucherTest : public VoucherIssueTest
{
protected:
    void SetUp() override
    {
        VoucherIssueTest::SetUp();
        RouteCom1To(QStringLiteral("tcp://127.0.0.1:%1").arg(sink.port()));
    }
    QStringList PrintedLines(int vouchers)
    {
        QStringList lines;
        // The lines of all streams end up in one list without a mark between vouchers, so the
        // tests find a voucher by its number line.
        for (const QByteArray& stream : sink.waitForStreams(vouchers, 10000))
            lines += CodePageToWide(stream, CP_IBM860).split(QStringLiteral("\r\n"));
        return lines;
    }
    LoopbackSink sink;
};

TEST_F(NetworkVoucherTest, NumbersGrowPastFiveDigits)
{
    Start();
    // Lifts the counter from 41 to 99999, so that the next two numbers, 100000 and 100001, no
    // longer fit the five padded digits.
    Frm().Catalogue().AddToCounter(0, 99999 - 41);
    IssueThroughWindows(*this, 0, "2", ChooseCom1);
    const QStringList lines = PrintedLines(2);
    EXPECT_EQ(lines.filter(QStringLiteral("VALE N°: 100000 - 001/002")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("VALE N°: 100001 - 002/002")).size(), 1);
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 100001);
}

TEST_F(NetworkVoucherTest, ProductLineCarriesCapitalsAndThePriceWhenAsked)
{
    Start();
    Frm().ChkImprPreco()->setChecked(true);
    // A company name typed and never saved is what the vouchers carry.
    Frm().EditEmpresa()->setText(QStringLiteral("Pastelaria São João"));
    IssueThroughWindows(*this, 0, "1", ChooseCom1);
    IssueThroughWindows(*this, 1, "1", ChooseCom1);
    const QStringList lines = PrintedLines(2);
    // contains() on a list wants an equal line, which works because the product line has no
    // padding; the centred lines are looked up with filter(), which accepts a part of a line.
    EXPECT_TRUE(lines.contains(QStringLiteral("PASTELR$ 1.234,50")));
    EXPECT_TRUE(lines.contains(QStringLiteral("PÃO DE QUEIJO MAÇÃ CAFÉ CRèMER$ 4,50")));
    EXPECT_EQ(lines.filter(QStringLiteral("PASTELARIA SÃO JOÃO")).size(), 2);
    EXPECT_FALSE(dir.read("Caixa01.ini").contains("Empresa"));
}

TEST_F(NetworkVoucherTest, APortThatFailsMidIssueCountsThePrintedVouchers)
{
    Start();
    int drivers = 0;
    // The change does not touch the port already open, so the first voucher prints and the second
    // meets the missing path; a single error shows that the issue ends there.
    TMemoPrint::SetDriverHookForTesting([&](TClassPrinter&) {
        // After the first voucher's port is open, the printer goes away for good.
        if (++drivers == 1)
            SetConfigStr("DispositivoCOM1", dir.file("missing/printer"));
    });
    IssueThroughWindows(*this, 0, "3", ChooseCom1);
    ASSERT_EQ(errors.size(), 1);
    // The driver's own line, then the device and why it could not be opened.
    EXPECT_TRUE(errors[0].startsWith("@Erro ao abrir a porta da impressora!\n" +
                                     dir.file("missing/printer") + ": "))
        << errors[0].toStdString();
    EXPECT_EQ(PrintedLines(1).filter(QStringLiteral("VALE N°: 00042 - 001/003")).size(), 1);
    // One of three vouchers came out, so the counter ends at 41 + 1 = 42 and not at 44, in memory
    // as in the file.
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 42);
    EXPECT_TRUE(StoredCatalogue().contains("Contador=\"42\""));
}

TEST_F(VoucherIssueTest, CounterRulesWithoutPrinting)
{
    // A negative quantity first asks, "Não" preselected, naming the numbers that will
    // print again; the quantity 0 asks nothing.
    const QString question =
        QStringLiteral("Os números 00040 a 00041 de PASTEL voltarão a ser emitidos. Confirma?");
    // Starting from 41, "-2" gives 39, and the numbers to be printed again are those above it, 40
    // and 41. A quantity of 3 counts to 44 even though the destination is cancelled.
    const struct
    {
        const char* name;
        QString quantity;
        bool confirmDestination;
        int answer; // to the question, 0 when none may come
        int expected;
    } cases[] = {
        {"cancelled destination still counts", "3", false, 0, 44},
        {"quantity 0 keeps the counter", "0", true, 0, 41},
        {"a negative quantity lowers it when confirmed", "-2", true, mrYes, 39},
        {"a negative quantity not confirmed keeps it", "-2", true, mrNo, 41},
        {"a cancelled destination asks too", "-2", false, mrYes, 39},
    };
    dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\n");
    for (const auto& c : cases) {
        // Each case from the same day as new: the journal would raise the copied counter.
        for (const QString& month : QDir(dir.path()).entryList({"Movimento-*.csv"}))
            QFile::remove(dir.file(month));
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        Start();
        QStringList asked;
        SetMessDlgHook([&](TMessageForm& form) {
            asked << form.findChild<QLabel*>("Message")->text();
            // A stray Enter must not lower the counter, so the "No" button has to be both the
            // default and the focused one.
            EXPECT_EQ(form.DefaultButton()->objectName(), "No") << c.name;
            EXPECT_EQ(form.focusWidget(), form.DefaultButton()) << c.name;
            return c.answer;
        });
        IssueThroughWindows(*this, 0, c.quantity,
                            [&](TFrmPrnDialogo&) { return c.confirmDestination; });
        SetMessDlgHook(nullptr);
        EXPECT_EQ(asked, c.answer ? QStringList{question} : QStringList()) << c.name;
        EXPECT_EQ(Data().Value(0, ProductField::Contador), c.expected) << c.name;
        EXPECT_TRUE(StoredCatalogue().contains(
            QStringLiteral("Contador=\"%1\"").arg(c.expected).toLatin1()))
            << c.name;
        // Each case either cancels the destination or asks for no positive quantity, so none may
        // leave a printed file.
        EXPECT_FALSE(QFile::exists(dir.file("FILE.TXT"))) << c.name;
        Stop();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(VoucherIssueTest, CancellingTheQuantityOrAnEmptyGridDoesNothing)
{
    Start();
    const QByteArray before = StoredCatalogue();
    bool asked = false;
    SetPrnDialogoAnswerForTesting([&](TFrmPrnDialogo&) { return asked = true; });
    // Armed before the key press, because the quantity dialog runs inside it; the timer closes the
    // dialog unanswered.
    QTimer::singleShot(0, &Imprimir(), [this] { Imprimir().close(); });
    QTest::keyClick(Frm().GidProdutos(), Qt::Key_Return);
    SetPrnDialogoAnswerForTesting(nullptr);
    EXPECT_FALSE(asked);
    EXPECT_EQ(StoredCatalogue(), before);

    Stop();
    QFile::remove(dir.file("Produtos.xml"));
    Start();
    ASSERT_TRUE(Data().IsEmpty());
    // Would accept the quantity dialog if it opened; with no product it must not, so the timer can
    // still be pending afterwards.
    QTimer::singleShot(0, &Imprimir(), [this] { Imprimir().done(TFrmImprimir::mrOk); });
    QTest::keyClick(Frm().GidProdutos(), Qt::Key_Return);
    EXPECT_FALSE(Imprimir().isVisible());
    EXPECT_TRUE(Data().IsEmpty()) << "no record is made up for an empty catalogue";
    QCoreApplication::processEvents(); // let the unused timer go
}

TEST_F(VoucherIssueTest, NumbersThatCannotBeReservedPrintNothing)
{
    dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\n");
    Start();
    const QByteArray before = StoredCatalogue();
    CatalogueLock::SetWaitLimit(std::chrono::milliseconds(200));
    {
        // Holds the lock until the block ends, so the first issue fails on the lock and the second
        // one gets as far as the write.
        const CatalogueLock elsewhere(dir.file("Produtos.xml")); // another station's change
        IssueThroughWindows(*this, 0, "2", [](TFrmPrnDialogo&) { return true; });
    }
    // The destination dialog's settings are written; the raised counter is not.
    bool counterRaised = false;
    QObject::connect(&Data(), &TProductDataSet::recordChanged, [&] { counterRaised = true; });
    // The raised counter is announced before the file is synced, so failing Sync from then on lets
    // the dialog's settings through and stops the catalogue.
    SetAtomicFaultHook([&](AtomicStep step) { return step == AtomicStep::Sync && counterRaised; });
    IssueThroughWindows(*this, 0, "2", [](TFrmPrnDialogo&) { return true; });
    SetAtomicFaultHook(nullptr);
    CatalogueLock::SetWaitLimit({});

    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("em uso em outro computador")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains("Produtos.xml")) << errors[1].toStdString();
    EXPECT_FALSE(QFile::exists(dir.file("FILE.TXT")));
    EXPECT_EQ(StoredCatalogue(), before);
    // Memory has to agree with the file: a raise that could not be stored is taken back.
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 41);
}

TEST_F(VoucherIssueTest, AHandTypedSettingThatCannotPrintIsRefusedBeforeTheNumbersAreTaken)
{
    dir.write("plain-file", "");
    const struct
    {
        const char* setting;
        const char* says;
    } cases[] = {
        {"NumCol=2000000000", "NumCol=2000000000"},
        {"PularLinhas=2000000000", "PularLinhas=2000000000"},
        {"DispositivoCOM1=plain-file", "plain-file"},
    };
    for (const auto& c : cases) {
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        QByteArray settings = "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\n";
        // The placeholder becomes the full path of the file made above, which exists but is no
        // device; the two numeric settings do not contain it and stay as written.
        settings +=
            QByteArray(c.setting).replace("plain-file", QFile::encodeName(dir.file("plain-file")));
        dir.write("Caixa01.ini", settings + "\r\n");
        errors.clear();
        Start();
        const QByteArray before = StoredCatalogue();
        IssueThroughWindows(*this, 0, "2", ChooseCom1);
        ASSERT_EQ(errors.size(), 1) << c.setting;
        EXPECT_TRUE(errors[0].contains(c.says)) << errors[0].toStdString();
        EXPECT_EQ(StoredCatalogue(), before) << c.setting;
        EXPECT_EQ(Data().Value(0, ProductField::Contador), 41) << c.setting;
        EXPECT_FALSE(QFile::exists(dir.file("FILE.TXT"))) << c.setting;
        Stop();
    }
}

} // namespace
