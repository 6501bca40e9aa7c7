#include "AppFixture.h"
#include "CataloguePacket.h"
#include "LoopbackSink.h"
#include "VoucherText.h"
#include "WaitFor.h"
#include "app/SalePage.h"
#include "app/TFrmReceber.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "common/widgets/TRealEdit.h"
#include "print/TClassPrinter.h"
#include "printui/PrnDialogo.h"
#include "printui/TFrmPrnDialogo.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

const QString Company = QStringLiteral("QUORVEL'S SOFTWARE");

// A sale at the counter through the real windows: two pastéis and a caldo, their vouchers on
// a network receipt printer on COM1, which this station chose for vouchers before.
class SaleWindowTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.write("Produtos.xml",
                  CataloguePacket(R"(<ROW Id="10" Produto="Pastel" Preco="6" Contador="0"/>)"
                                  R"(<ROW Id="20" Produto="Caldo" Preco="5" Contador="7"/>)"));
        WriteSettings(QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
        TClassPrinter::SetFileOpener([](const QString&) {});
        // The voucher destination's dialog opens once per sale; Enter takes what it shows.
        SetPrnDialogoAnswerForTesting([this](TFrmPrnDialogo& dialog) {
            ++destinations;
            shownPort = dialog.PortText();
            return true;
        });
        Start();
    }
    void TearDown() override
    {
        SetPrnDialogoAnswerForTesting(nullptr);
        SetMessDlgHook(nullptr);
        TClassPrinter::SetFileOpener(nullptr);
        AppFixture::TearDown();
    }
    void WriteSettings(const QString& com1, const QByteArray& more = QByteArray())
    {
        dir.write("Caixa01.ini", "[Config]\r\nPrnStatus=N\xE3o\r\nPrnTipo=1\r\nPrnImpressora=0\r\n"
                                 "PrnPorta=COM1\r\nDispositivoCOM1=" +
                                     com1.toUtf8() + "\r\n" + more);
    }
    SalePage& Page() { return *Frm().TabVenda(); }
    QTableView* Grid() { return Frm().GidProdutos(); }
    void EnterOn(int row)
    {
        Grid()->setCurrentIndex(Grid()->model()->index(row, 1));
        QTest::keyClick(Grid(), Qt::Key_Return);
    }
    // F2; 2 and Enter on "Pastel"; Enter on "Caldo".
    void TwoPasteisAndACaldo()
    {
        QTest::keyClick(Frm().EditDescricao(), Qt::Key_F2);
        QTest::keyClicks(Grid(), "2");
        EnterOn(0);
        EnterOn(1);
        ASSERT_EQ(Page().LblTotal()->text(), "Total da Venda: R$ 17,00");
    }
    // F5, and receive drives "Receber Pagamento" once it shows.
    void Receive(const std::function<void(TFrmReceber&)>& receive)
    {
        bool shown = false;
        QTimer::singleShot(0, this->Grid(), [&] {
            auto* dialog = WaitForWindow<TFrmReceber>();
            shown = dialog != nullptr;
            if (!dialog)
                return;
            QApplication::setActiveWindow(dialog);
            receive(*dialog);
            if (dialog->isVisible()) // a step that did not close it: fail, but never hang
                dialog->done(QDialog::Rejected);
        });
        // Active again after the windows of the sale before, as the desktop makes it.
        QApplication::setActiveWindow(&Frm());
        QTest::keyClick(Grid(), Qt::Key_F5);
        EXPECT_TRUE(shown);
    }
    // The voucher lines of each print the printer received, without the rules and the time.
    QList<QByteArray> Prints(int count) { return printer.waitForStreams(count, 10000); }
    static QByteArray Voucher(const char* number, const char* produto)
    {
        return ExpectedVoucherBytes(
            ExpectedVoucherLines(Company, QString::fromUtf8(number), QString::fromUtf8(produto)),
            false);
    }

    LoopbackSink printer;
    int destinations = 0;
    QString shownPort;
};

TEST_F(SaleWindowTest, TwentyInCashGivesThreeOfChangeAndThreeVouchersOnTheReceiptPrinter)
{
    TwoPasteisAndACaldo();
    QString situacao;
    QString total;
    Receive([&](TFrmReceber& dialog) {
        total = dialog.LblTotal()->text();
        TRealEdit* cash = dialog.Edit(PaymentMethod::Dinheiro);
        ASSERT_EQ(QApplication::focusWidget(), cash);
        QTest::keyClicks(cash, "20,00");
        situacao = dialog.LblSituacao()->text();
        QTest::keyClick(cash, Qt::Key_Return);
    });
    EXPECT_EQ(total, "Total da Venda: R$ 17,00");
    EXPECT_EQ(situacao, "Troco: R$ 3,00");
    EXPECT_EQ(destinations, 1) << "one destination for the whole sale";
    EXPECT_EQ(shownPort, "COM1");
    EXPECT_EQ(Prints(3), (QList<QByteArray>{Voucher("VALE N°: 00001 - 001/002", "PASTEL"),
                                            Voucher("VALE N°: 00002 - 002/002", "PASTEL"),
                                            Voucher("VALE N°: 00008 - 001/001", "CALDO")}));
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 2);
    EXPECT_EQ(Data().Value(1, ProductField::Contador), 8);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The sale is over: the page is ready for the next customer.
    EXPECT_TRUE(Page().Sale().IsEmpty());
    EXPECT_EQ(Page().LblTotal()->text(), "Total da Venda: R$ 0,00");
    EXPECT_EQ(Page().EditQuantidade()->value(), 1);
}

// 7,00 in PIX to the shop's account as saved on page "Empresa", the rest in cash: the code
// asks for exactly 7.00, and the sale goes on once the cashier says the PIX arrived.
TEST_F(SaleWindowTest, ASplitPaymentShowsTheShopsPixCodeForItsPart)
{
    Stop();
    WriteSettings(QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()),
                  "ChavePix=loja.festa@exemplo.com.br\r\nRecebedorPix=Cantina\r\n"
                  "CidadePix=Taubate\r\n");
    Start();
    TwoPasteisAndACaldo();
    QStringList asked;
    SetMessDlgHook([&asked](TMessageForm& form) {
        asked << form.findChild<QWidget*>("Message")->property("text").toString();
        return int(mrYes);
    });
    QByteArray payload;
    QString cash;
    Receive([&](TFrmReceber& dialog) {
        QTest::keyClick(dialog.Edit(PaymentMethod::Dinheiro), Qt::Key_Tab);
        QTest::keyClicks(dialog.Edit(PaymentMethod::Pix), "7,00");
        payload = dialog.PixPayload();
        cash = dialog.Edit(PaymentMethod::Dinheiro)->text().trimmed();
        QTest::keyClick(dialog.Edit(PaymentMethod::Pix), Qt::Key_Return);
    });
    EXPECT_TRUE(payload.contains("0125loja.festa@exemplo.com.br")) << payload.constData();
    EXPECT_TRUE(payload.contains("54047.00")) << payload.constData();
    EXPECT_TRUE(payload.contains("5907Cantina6007Taubate")) << payload.constData();
    EXPECT_EQ(cash, "10,00");
    EXPECT_EQ(asked, QStringList{QStringLiteral("O PIX de R$ 7,00 foi recebido?")});
    EXPECT_EQ(Prints(3).size(), 3);
    EXPECT_TRUE(Page().Sale().IsEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// "Voltar" returns to the sale as it was; a printer refused before anything is taken keeps
// the sale too, and says so, and once the printer is right the same sale is received.
TEST_F(SaleWindowTest, VoltarAndARefusedPrinterKeepTheSaleWithNothingTaken)
{
    TwoPasteisAndACaldo();
    Receive([](TFrmReceber& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(destinations, 0);
    EXPECT_EQ(Page().Sale().Items().size(), 2);

    const QString plainFile = dir.file("plain-file");
    dir.write("plain-file", QByteArray());
    WriteSettings(plainFile);
    Receive([](TFrmReceber& dialog) {
        QTest::keyClick(dialog.Edit(PaymentMethod::Dinheiro), Qt::Key_Return);
    });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(plainFile)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral(
        "A venda não foi registrada: ela continua na página \"Venda\", para receber de novo.")))
        << errors[0].toStdString();
    EXPECT_EQ(Page().Sale().Items().size(), 2);
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 0) << "nothing reserved";
    EXPECT_EQ(Data().Value(1, ProductField::Contador), 7);

    errors.clear();
    WriteSettings(QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
    Receive([](TFrmReceber& dialog) {
        QTest::keyClick(dialog.Edit(PaymentMethod::Dinheiro), Qt::Key_Return);
    });
    EXPECT_EQ(Prints(3).size(), 3);
    EXPECT_TRUE(Page().Sale().IsEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A sale in progress stays on its page while Cadastro's Enter issues vouchers as it always
// did: its quantity dialog, its destination, its vouchers.
TEST_F(SaleWindowTest, CadastrosEnterStillIssuesWhileASaleWaits)
{
    TwoPasteisAndACaldo();
    Frm().PageControl()->setCurrentWidget(Frm().TabCadastro());
    SetPrnDialogoAnswerForTesting(nullptr);
    IssueThroughWindows(*this, 1, "1", [](TFrmPrnDialogo&) { return true; });
    EXPECT_EQ(Prints(1), QList<QByteArray>{Voucher("VALE N°: 00008 - 001/001", "CALDO")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    QTest::keyClick(Grid(), Qt::Key_F2);
    EXPECT_EQ(Page().Sale().Items().size(), 2);
    EXPECT_EQ(Page().LblTotal()->text(), "Total da Venda: R$ 17,00");
}

} // namespace
