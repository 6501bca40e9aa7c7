#include "LoopbackSink.h"
#include "PrivateCupsd.h"
#include "QtPrinters.h"
#include "TempAppDir.h"
#include "common/AppError.h"
#include "print/TClassPrinter.h"
#include "print/TMemoPrint.h"
#include "printui/PrnDialogo.h"
#include "printui/TFrmPrnDialogo.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

// Gives an empty string when the file cannot be written, or when pdftotext does not start or
// finish within 30 seconds, so the caller's check for a word fails instead.
QString PdfText(const QByteArray& pdf)
{
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size())
        return {};
    // Another process reads the file by name, so buffered bytes must be on disk before it starts.
    file.flush();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {"-layout", file.fileName(), "-"});
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Two queues on the test's own scheduler, "Caixa" and the default "Cozinha", each sending
// its jobs to a loopback receiver. The CUPS client keeps the first server it talked to for
// the life of the process, so one scheduler serves every test of the process.
class CupsPrintTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        cupsd = new PrivateCupsd;
        caixa = new LoopbackSink;
        cozinha = new LoopbackSink;
        if (!cupsd->failure().isEmpty())
            return;
        // After -p, -E enables the queue and lets it accept jobs; before it, lpadmin would take it
        // as a request for encryption. The results are joined, so queueFailure stays empty only if
        // each call returned an empty text.
        for (const auto& [name, sink] : {std::pair{"Caixa", caixa}, {"Cozinha", cozinha}})
            queueFailure +=
                cupsd->lpadmin({"-p", name, "-E", "-v",
                                QStringLiteral("socket://127.0.0.1:%1").arg(sink->port())});
        queueFailure += cupsd->lpadmin({"-d", "Cozinha"});
    }
    static void TearDownTestSuite()
    {
        delete cozinha;
        delete caixa;
        delete cupsd;
    }
    void SetUp() override
    {
        if (!cupsd->failure().isEmpty())
            GTEST_SKIP() << "no private CUPS scheduler: " << cupsd->failure().toStdString();
        ASSERT_EQ(queueFailure, "");
        dir.write("Caixa01.ini", "[Config]\r\nVisualizar=N\xe3o\r\nNomeFonte=DejaVu Sans "
                                 "Mono\r\nPularLinhas=0\r\n");
    }
    void TearDown() override
    {
        SetPrnDialogoAnswerForTesting(nullptr);
        TMemoPrint::SetDriverHookForTesting(nullptr);
    }

    static inline PrivateCupsd* cupsd = nullptr;
    static inline LoopbackSink* caixa = nullptr;
    static inline LoopbackSink* cozinha = nullptr;
    static inline QString queueFailure;
    TempAppDir dir;
};

TEST_F(CupsPrintTest, TheDialogListsTheSchedulersPrintersWithTheirDriver)
{
    QStringList entries, defaultInfo, portInfo;
    QString title;
    SetPrnDialogoAnswerForTesting([&](TFrmPrnDialogo& d) {
        entries = d.PrinterEntries();
        title = d.windowTitle();
        defaultInfo = d.DriverInfo().split(u'\n').mid(1);
        d.ChoosePrinter(3);
        portInfo = d.DriverInfo().split(u'\n').mid(1);
        d.ChoosePrinter(0);
        return true;
    });
    const TPrnDialogoResult r = ShowPrnDialogo("Imprimir");
    EXPECT_EQ(entries, (QStringList{"Caixa", "Cozinha", "Impressora Serial (COMx)",
                                    "Impressora Paralela (LPTx)"}));
    EXPECT_EQ(title, "Impressora padrão : Cozinha");
    ASSERT_EQ(defaultInfo.size(), 6) << defaultInfo.join('\n').toStdString();
    // Each line says what it is.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Versão do CUPS: \\d+\\.\\d+$"))
                    .match(defaultInfo[0])
                    .hasMatch())
        << defaultInfo[0].toStdString();
    EXPECT_EQ(defaultInfo[1], "Modelo: Local Raw Printer");
    EXPECT_TRUE(defaultInfo[2].startsWith("Sistema: Linux ")) << defaultInfo[2].toStdString();
    EXPECT_EQ(defaultInfo[3],
              QStringLiteral("Endereço: socket://127.0.0.1:%1").arg(cozinha->port()));
    EXPECT_TRUE(defaultInfo[4].startsWith("Arquivo PPD: ")) << defaultInfo[4].toStdString();
    EXPECT_EQ(defaultInfo[5], "Servidor: " + cupsd->socketPath());
    // A port entry without a saved port has no driver to show, nor a port yet.
    EXPECT_EQ(portInfo, QStringList{"Nenhuma porta escolhida."});
    EXPECT_EQ(r.PrinterType, tiWindows);
    EXPECT_EQ(r.PrinterName, "Caixa");
    EXPECT_EQ(r.PrinterIndex, 0);
}

TEST_F(CupsPrintTest, PrintReachesThePrinterChosenByIndexWithItsCopies)
{
    QString printerName;
    int copies = 0;
    TMemoPrint::SetDriverHookForTesting([&](TClassPrinter& driver) {
        // A failed ASSERT leaves only this lambda; printerName then stays empty and the check
        // after Print fails too.
        ASSERT_NE(driver.Printer(), nullptr);
        printerName = driver.Printer()->printerName();
        copies = driver.Printer()->copyCount();
    });
    TMemoPrint doc;
    doc.SetTitle("VALE");
    doc.AddLineC("VALE 00042");
    doc.AddFont(14);
    doc.AddLine("PASTEL");

    TPrnDialogoResult config;
    config.PrinterType = tiWindows;
    config.PrinterIndex = 0;
    config.Copies = 2;
    doc.Print(config);
    EXPECT_EQ(printerName, "Caixa");
    EXPECT_EQ(copies, 2);
    // The scheduler delivers the job after Print has returned, so the receiver has to be waited
    // for.
    const QList<QByteArray> streams = caixa->waitForStreams(1, 30000);
    ASSERT_FALSE(streams.isEmpty());
    const QString text = PdfText(streams.first());
    EXPECT_TRUE(text.contains("VALE 00042")) << text.toStdString();
    EXPECT_TRUE(text.contains("PASTEL")) << text.toStdString();
    // The change made by AddFont(14) must not turn up as a word on the paper.
    EXPECT_FALSE(text.contains("TAMANHOFONTE")) << text.toStdString();

    // -1 is the default printer; a position past the list fails and prints nothing.
    config.PrinterIndex = -1;
    config.Copies = 1;
    doc.Print(config);
    EXPECT_EQ(printerName, "Cozinha");
    EXPECT_FALSE(cozinha->waitForStreams(1, 30000).isEmpty());
    // With two queues the last valid position is 1, so 2 is the first one past the list.
    config.PrinterIndex = 2;
    EXPECT_THROW(doc.Print(config), AppError);
}

// The vouchers of an issue go one job each to the same printer, which the printing service is
// asked for once; another destination gets a printer of its own, and the copies follow each
// print.
TEST_F(CupsPrintTest, ADocumentKeepsItsPrinterWhileItsDestinationStays)
{
    struct Seen
    {
        // What the hook marked on the printer at an earlier print; empty on a printer made anew.
        QString mark;
        QString name;
        int copies;
    };
    QList<Seen> seen;
    TMemoPrint::SetDriverHookForTesting([&](TClassPrinter& driver) {
        QPrinter* printer = driver.Printer();
        ASSERT_NE(printer, nullptr);
        seen.append({printer->creator(), printer->printerName(), printer->copyCount()});
        printer->setCreator(QStringLiteral("impressão %1").arg(seen.size()));
    });
    TMemoPrint doc;
    doc.SetTitle("VALE");
    doc.AddLine("PASTEL");
    const qsizetype caixaBefore = caixa->waitForStreams(0, 0).size();
    const qsizetype cozinhaBefore = cozinha->waitForStreams(0, 0).size();

    TPrnDialogoResult caixaConfig;
    caixaConfig.PrinterType = tiWindows;
    caixaConfig.PrinterIndex = 0;
    caixaConfig.PrinterName = "Caixa";
    caixaConfig.Copies = 2;
    TPrnDialogoResult cozinhaConfig = caixaConfig;
    cozinhaConfig.PrinterIndex = 1;
    cozinhaConfig.PrinterName = "Cozinha";
    cozinhaConfig.Copies = 1;
    doc.Print(caixaConfig);
    caixaConfig.Copies = 1;
    doc.Print(caixaConfig);
    doc.Print(cozinhaConfig);
    doc.Print(caixaConfig);

    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0].mark, "");
    EXPECT_EQ(seen[1].mark, "impressão 1") << "one printer for the same destination";
    EXPECT_EQ(seen[2].mark, "");
    EXPECT_EQ(seen[3].mark, "");
    const QStringList names{seen[0].name, seen[1].name, seen[2].name, seen[3].name};
    EXPECT_EQ(names, QStringList({"Caixa", "Caixa", "Cozinha", "Caixa"}));
    EXPECT_EQ(seen[0].copies, 2);
    EXPECT_EQ(seen[1].copies, 1);
    EXPECT_EQ(seen[3].copies, 1);
    EXPECT_GE(caixa->waitForStreams(int(caixaBefore) + 3, 30000).size(), caixaBefore + 3);
    EXPECT_GE(cozinha->waitForStreams(int(cozinhaBefore) + 1, 30000).size(), cozinhaBefore + 1);
}

// On the paper of a real job, in the large font: the price stays whole beside what the line
// leaves of the description.
TEST_F(CupsPrintTest, ALongDescriptionGivesWayToTheWholePrice)
{
    TMemoPrint doc;
    doc.SetTitle("VALE");
    doc.AddFont(14);
    doc.AddPriceLine("CALDO DE CANA 500ML COM LIMAO, GELO E HORTELA DA", "R$ 99.999,99");
    doc.AddFont(8);
    TPrnDialogoResult config;
    config.PrinterType = tiWindows;
    config.PrinterIndex = 0;
    const qsizetype before = caixa->waitForStreams(0, 0).size();
    doc.Print(config);
    const QList<QByteArray> streams = caixa->waitForStreams(int(before) + 1, 30000);
    ASSERT_GT(streams.size(), before);
    const QString text = PdfText(streams.last());
    EXPECT_TRUE(text.contains(QRegularExpression("^\\s*CALDO DE CANR\\$ 99\\.999,99\\s*$",
                                                 QRegularExpression::MultilineOption)))
        << text.toStdString();
}

} // namespace
