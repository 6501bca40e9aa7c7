/*
 * Prints vouchers through a real CUPS scheduler and reads the resulting jobs back as text. Each
 * test starts a private scheduler, points a queue at a loopback socket, writes the catalogue and
 * settings, starts the program and drives its windows. The sink then hands over one byte stream
 * per job, which pdftotext turns into text to search. The queue has to exist before a voucher is
 * issued, and a computer where the scheduler cannot run skips the tests.
 */
#include "AppFixture.h"
#include "LoopbackSink.h"
#include "PrivateCupsd.h"
#include "VoucherText.h"
#include "printui/TFrmPrnDialogo.h"

#include <QProcess>
#include <QTemporaryFile>

namespace {

// Returns an empty string when the temporary file cannot be written, which then fails the callers'
// checks for expected text.
QString PdfText(const QByteArray& pdf)
{
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size())
        return QString();
    // pdftotext opens the file by name in a process of its own, so bytes still in Qt's buffer
    // would be missing from what it reads.
    file.flush();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {"-layout", file.fileName(), "-"});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

using VoucherCupsTest = AppFixture;

TEST_F(VoucherCupsTest, EachVoucherIsAPrintJobOfItsOwn)
{
    PrivateCupsd cupsd;
    if (!cupsd.failure().isEmpty())
        GTEST_SKIP() << "no private CUPS scheduler: " << cupsd.failure().toStdString();
    LoopbackSink sink;
    // The socket backend of CUPS opens a connection for each job, so the sink can count jobs by
    // counting streams.
    ASSERT_EQ(cupsd.lpadmin({"-p", "Recibos", "-E", "-v",
                             QStringLiteral("socket://127.0.0.1:%1").arg(sink.port())}),
              "");
    ASSERT_EQ(cupsd.lpadmin({"-d", "Recibos"}), "");
    dir.copyData("e2e/Produtos.xml", "Produtos.xml");
    dir.write("Caixa01.ini", "[Config]\r\nNomeFonte=DejaVu Sans Mono\r\n");
    Start();
    IssueThroughWindows(*this, 0, "3", [](TFrmPrnDialogo& dialog) {
        dialog.ChoosePrinter(int(dialog.PrinterEntries().indexOf("Recibos")));
        return true;
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 44);

    const QList<QByteArray> jobs = sink.waitForStreams(3, 90000);
    ASSERT_EQ(jobs.size(), 3);
    for (int k = 1; k <= 3; ++k) {
        // The counter starts at 41, so k = 1 looks for "VALE N°: 00042 - 001/003" in the first
        // job.
        const QString text = PdfText(jobs[k - 1]);
        EXPECT_TRUE(text.contains(QStringLiteral("VALE N°: %1 - %2/003")
                                      .arg(41 + k, 5, 10, QChar(u'0'))
                                      .arg(k, 3, 10, QChar(u'0'))))
            << text.toStdString();
        EXPECT_TRUE(text.contains("QUORVEL'S SOFTWARE")) << text.toStdString();
        EXPECT_TRUE(text.contains("PASTEL")) << text.toStdString();
        EXPECT_TRUE(text.contains("CAIXA01")) << text.toStdString();
        // The font size command has to act on the page without leaving its own word there.
        EXPECT_FALSE(text.contains("TAMANHOFONTE")) << text.toStdString();
    }
}

// On a print job a cut would end the job and start another: a name that reads like one
// prints as text on the voucher's single job.
TEST_F(VoucherCupsTest, NamesThatReadLikePrinterCommandsPrintAsText)
{
    PrivateCupsd cupsd;
    if (!cupsd.failure().isEmpty())
        GTEST_SKIP() << "no private CUPS scheduler: " << cupsd.failure().toStdString();
    LoopbackSink sink;
    ASSERT_EQ(cupsd.lpadmin({"-p", "Recibos", "-E", "-v",
                             QStringLiteral("socket://127.0.0.1:%1").arg(sink.port())}),
              "");
    ASSERT_EQ(cupsd.lpadmin({"-d", "Recibos"}), "");
    dir.write("Produtos.xml",
              "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
              "<FIELDS><FIELD attrname=\"Id\" fieldtype=\"i4\"/><FIELD attrname=\"Produto\" "
              "fieldtype=\"string\" WIDTH=\"50\"/><FIELD attrname=\"Preco\" fieldtype=\"r8\" "
              "SUBTYPE=\"Money\"/><FIELD attrname=\"Contador\" fieldtype=\"i4\"/></FIELDS>"
              "<PARAMS/></METADATA><ROWDATA><ROW Id=\"1\" Produto=\"CORTARPAPEL3 PULARLINHAS\" "
              "Preco=\"6.5\" Contador=\"0\"/></ROWDATA></DATAPACKET>");
    dir.write("Caixa01.ini", "[Config]\r\nNomeFonte=DejaVu Sans Mono\r\n");
    Start();
    Frm().EditEmpresa()->setText(QStringLiteral("TAMANHOFONTE40 LTDA"));
    IssueThroughWindows(*this, 0, "1", [](TFrmPrnDialogo& dialog) {
        dialog.ChoosePrinter(int(dialog.PrinterEntries().indexOf("Recibos")));
        return true;
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QList<QByteArray> jobs = sink.waitForStreams(1, 90000);
    ASSERT_EQ(jobs.size(), 1);
    const QString text = PdfText(jobs[0]);
    EXPECT_TRUE(text.contains("CORTARPAPEL3 PULARLINHAS")) << text.toStdString();
    EXPECT_TRUE(text.contains("TAMANHOFONTE40 LTDA")) << text.toStdString();
    EXPECT_TRUE(text.contains("CAIXA01")) << text.toStdString();
    // Asks for a second stream and lets three seconds pass: a name taken as a cut would show up
    // here as an extra job.
    EXPECT_EQ(sink.waitForStreams(2, 3000).size(), 1) << "one job, never cut in two";
}

} // namespace
