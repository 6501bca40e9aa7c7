#include "OperationHelpers.h"
#include "StatusPrinter.h"
#include "TempAppDir.h"
#include "app/CashierOperations.h"
#include "common/Clock.h"
#include "dataset/ProductCatalogue.h"
#include "print/TStatusRequests.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A station issuing through the operation alone, with no window: its prints run here, and
// beforeVoucher(position) runs before each voucher's print, where a test changes the world.
class IssueOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
        // A printer answers its requests at once; one that does not is given little time.
        TStatusRequests::SetWaits(-1, 300);
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
    }
    void TearDown() override { SetFixedClock(QDateTime()); }

    // Opens the catalogue with the saved destination FILE.TXT and COM1 at the printer.
    void Open(const StatusPrinter& printer)
    {
        dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nDispositivoCOM1=" +
                                     printer.address().toLatin1() + "\r\n");
        catalogue.Open(dir.file("Produtos.xml"));
    }
    IssueReport Issue(qint32 quantity)
    {
        return operations.Issue({catalogue.DataSet().RefAt(0), quantity, Com1(), {}},
                                [this](const QString& question) {
                                    asked << question;
                                    return PaperAnswer::Later;
                                });
    }
    qint64 Counter() const
    {
        return catalogue.DataSet().Value(0, ProductField::Contador).toLongLong();
    }

    TempAppDir dir;
    ProductCatalogue catalogue;
    std::function<void(int position)> beforeVoucher = [](int) {};
    CashierOperations operations{
        catalogue, dir.path(), [this](const TPrnDialogoResult&, const PrintWork&) {
            return [this](int count, const std::function<void(int)>& printOne) {
                return RunVouchersHere(count, [this, &printOne](int position) {
                    beforeVoucher(position);
                    printOne(position);
                });
            };
        }};
    QStringList asked;
};

// The destination travels as a value: settings changed while the issue prints (a report's
// choice, a hand edit) leave its vouchers where they were sent.
TEST_F(IssueOperationTest, VouchersGoWhereTheIssueWasToldWhateverTheSettingsSayMeanwhile)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    beforeVoucher = [](int position) {
        if (position == 2) {
            WriteSetting(SettingsKeys::PrnPorta, QStringLiteral("FILE"));
            WriteSetting(SettingsKeys::PrnTipo, int(tiWindows));
        }
    };
    const IssueReport report = Issue(3);
    EXPECT_FALSE(report.error) << report.error->message().toStdString();
    EXPECT_EQ(VoucherNumbers(printer.waitForStreams(4, 5000)),
              (QStringList{"00042", "00043", "00044"}));
    EXPECT_FALSE(QFile::exists(dir.file("FILE.TXT")));
    EXPECT_EQ(Counter(), 44);
    ASSERT_TRUE(operations.LastVoucher());
    EXPECT_EQ(operations.LastVoucher()->number, 44);
    EXPECT_TRUE(asked.isEmpty());
}

// Twenty vouchers from 00021; the printer stops before the seventh in each way a printer can.
// A printer that refuses the next voucher leaves it unprinted; one that stops during it leaves
// it unconfirmed, asked about (here left for later); the message names every number.
TEST_F(IssueOperationTest, APrinterThatStopsMidIssueIsToldWithWhatPrintedAndWhatDidNot)
{
    using Mode = StatusPrinter::Mode;
    const QString refused = QStringLiteral(
        "Impressas: 00021 a 00026. Não impressas: 00027 a 00040 — emita-as de novo.");
    const QString unconfirmed = QStringLiteral(
        "Impressas: 00021 a 00026. Não confirmada: 00027, a conferir em \"Reimprimir Fichas…\". "
        "Não impressas: 00028 a 00040 — emita-as de novo.");
    const struct
    {
        const char* way;
        std::function<void(StatusPrinter&)> stop;
        QString says;
        qint64 counter; // after the numbers not printed went back
    } cases[] = {
        {"refused", [](StatusPrinter& p) { p.switchOff(); }, refused, 26},
        {"paper end", [](StatusPrinter& p) { p.setMode(Mode::PaperEnd); }, refused, 26},
        {"cover open", [](StatusPrinter& p) { p.setMode(Mode::CoverOpen); }, refused, 26},
        {"reset", [](StatusPrinter& p) { p.setMode(Mode::ResetsMidPrint); }, unconfirmed, 27},
        {"gone silent", [](StatusPrinter& p) { p.setMode(Mode::SilentAfterPrint); }, unconfirmed,
         27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        for (const QString& month : QDir(dir.path()).entryList({"Movimento-*.csv"}))
            QFile::remove(dir.file(month));
        asked.clear();
        StatusPrinter printer(Mode::Ready);
        Open(printer);
        catalogue.AddToCounter(0, 20 - 41);
        beforeVoucher = [&](int position) {
            if (position == 7)
                c.stop(printer);
        };
        const IssueReport report = Issue(20);
        ASSERT_TRUE(report.error);
        const QStringList lines = report.error->message().split(u'\n');
        EXPECT_EQ(lines.last(), c.says) << report.error->message().toStdString();
        EXPECT_EQ(asked.size(), c.says == unconfirmed ? 1 : 0);
        EXPECT_EQ(Counter(), c.counter);
        // The paper holds what the message says printed.
        QStringList onPaper = VoucherNumbers(printer.waitForStreams(7, 2000)).mid(0, 6);
        EXPECT_EQ(onPaper.first(), "00021");
        EXPECT_EQ(onPaper.last(), "00026");
        catalogue.Close();
    }
}

} // namespace
