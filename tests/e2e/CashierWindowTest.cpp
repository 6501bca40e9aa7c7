#include "AppFixture.h"
#include "LoopbackSink.h"
#include "VoucherText.h"
#include "common/CodePage.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "print/PrnConfig.h"
#include "print/TClassPrinter.h"
#include "printui/PrnDialogo.h"
#include "printui/TFrmPrnDialogo.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// A day at the counter through the real windows: vouchers to a network receipt printer on
// COM1, which this station chose for them before.
class CashierWindowTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        dir.write("Caixa01.ini", QStringLiteral("[Config]\r\nPrnStatus=Não\r\nPrnTipo=1\r\n"
                                                "PrnImpressora=0\r\nPrnPorta=COM1\r\n"
                                                "DispositivoCOM1=tcp://127.0.0.1:%1\r\n")
                                     .arg(printer.port())
                                     .toUtf8());
        // FILE.TXT is not shown in a viewer here.
        TClassPrinter::SetFileOpener([](const QString&) {});
        Start();
    }
    void TearDown() override
    {
        TClassPrinter::SetFileOpener(nullptr);
        AppFixture::TearDown();
    }
    // What the destination dialog showed when it opened: its first line and its port.
    struct Opened
    {
        QString purpose;
        QString port;
    };
    static Opened Look(const TFrmPrnDialogo& dialog)
    {
        return {dialog.DriverInfo().section(u'\n', 0, 0), dialog.PortText()};
    }
    void PrintReport(const std::function<bool(TFrmPrnDialogo&)>& answer)
    {
        SetPrnDialogoAnswerForTesting(answer);
        Frm().PopupMenu()->findChild<QAction*>("ImprimirRelatorio1")->trigger();
        SetPrnDialogoAnswerForTesting(nullptr);
    }
    // How many grid rows the grid has room for.
    int RowsShown()
    {
        QTableView* grid = Frm().GidProdutos();
        return grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    }

    LoopbackSink printer;
};

// A report sent to FILE is no longer where the next sale goes: Enter, Enter, Enter prints the
// vouchers on the receipt printer, and the next report opens on FILE again.
TEST_F(CashierWindowTest, AReportSentToFileLeavesTheVouchersOnTheReceiptPrinter)
{
    Opened report;
    PrintReport([&report](TFrmPrnDialogo& dialog) {
        report = Look(dialog);
        dialog.ChoosePrinter(int(dialog.PrinterEntries().indexOf("Impressora Paralela (LPTx)")));
        dialog.ChoosePort(int(PrnPortas().indexOf("FILE")));
        return true;
    });
    // Never chosen before, the reports' destination starts on the vouchers'.
    EXPECT_EQ(report.purpose, QStringLiteral("Destino dos relatórios"));
    EXPECT_EQ(report.port, "COM1");
    EXPECT_TRUE(dir.read("FILE.TXT").contains("RELAT"));

    Opened issue;
    IssueThroughWindows(*this, 0, "2", [&issue](TFrmPrnDialogo& dialog) {
        issue = Look(dialog);
        QTest::keyClick(&dialog, Qt::Key_Return);
        return true;
    });
    EXPECT_EQ(issue.purpose, QStringLiteral("Destino das fichas"));
    EXPECT_EQ(issue.port, "COM1");
    QStringList numbers;
    for (const QByteArray& stream : printer.waitForStreams(2, 10000))
        for (const QString& line : CodePageToWide(stream, CP_IBM860).split("\r\n"))
            if (line.contains(QStringLiteral("VALE N°")))
                numbers << line.trimmed();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("VALE N°: 00042 - 001/002"),
                                    QStringLiteral("VALE N°: 00043 - 002/002")}));
    EXPECT_FALSE(dir.read("FILE.TXT").contains("VALE"));

    Opened next;
    PrintReport([&next](TFrmPrnDialogo& dialog) {
        next = Look(dialog);
        return false;
    });
    EXPECT_EQ(next.port, "FILE");
    EXPECT_EQ(ConfigRead("PrnPorta"), "COM1");
    EXPECT_EQ(ConfigRead("RelPorta"), "FILE");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Maximized, the grid shows more rows and a wider description while the page's fields stay;
// the window comes back as it was left, and its normal size with it, after a restart.
TEST_F(CashierWindowTest, TheWindowGrowsAndComesBackAsItWasLeft)
{
    const QSize first = Frm().size();
    EXPECT_EQ(first, QSize(587, 366));
    EXPECT_EQ(Frm().minimumSize(), first);
    const int rows = RowsShown();
    const int description = Frm().GidProdutos()->columnWidth(1);
    const QRect gravar = Frm().BtnGravar()->geometry();

    Frm().showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Frm().width() > 700; }, 5000));
    EXPECT_GT(RowsShown(), rows);
    EXPECT_EQ(Frm().GidProdutos()->columnWidth(1), description + Frm().width() - first.width());
    EXPECT_EQ(Frm().BtnGravar()->geometry(), gravar);
    EXPECT_EQ(Frm().GidProdutos()->width(), Frm().width());

    // Left maximized from a size of the operator's own.
    Frm().showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frm().size() == first; }, 5000));
    EXPECT_EQ(Frm().GidProdutos()->columnWidth(1), description);
    Frm().resize(700, 450);
    Frm().showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Frm().isMaximized(); }, 5000));
    Restart();
    EXPECT_TRUE(Frm().isMaximized());
    EXPECT_GT(RowsShown(), rows);
    Frm().showNormal();
    EXPECT_TRUE(QTest::qWaitFor([this] { return Frm().size() == QSize(700, 450); }, 5000))
        << Frm().width() << 'x' << Frm().height();

    // Left at its normal size, it opens at that size, not maximized.
    Restart();
    EXPECT_FALSE(Frm().isMaximized());
    EXPECT_EQ(Frm().size(), QSize(700, 450));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// "Não" to the question of a negative quantity ends it: no destination dialog, no counter
// changed, nothing written.
TEST_F(CashierWindowTest, ANegativeQuantityAnsweredNaoAsksNothingMoreAndChangesNothing)
{
    const QByteArray catalogue = dir.read("Produtos.xml");
    QStringList asked;
    SetMessDlgHook([&asked](TMessageForm& form) {
        asked << form.findChild<QLabel*>("Message")->text();
        return int(mrNo);
    });
    bool destinationAsked = false;
    IssueThroughWindows(*this, 0, "-2", [&destinationAsked](TFrmPrnDialogo&) {
        destinationAsked = true;
        return true;
    });
    SetMessDlgHook(nullptr);
    EXPECT_EQ(asked, QStringList{QStringLiteral(
                         "Os números 00040 a 00041 de PASTEL voltarão a ser emitidos. Confirma?")});
    EXPECT_FALSE(destinationAsked);
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 41);
    Stop();
    EXPECT_EQ(dir.read("Produtos.xml"), catalogue);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
