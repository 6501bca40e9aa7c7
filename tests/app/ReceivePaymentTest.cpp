#include "QrDecode.h"
#include "app/TFrmReceber.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "common/widgets/TRealEdit.h"
#include "payment/BrCode.h"
#include "payment/PaymentMoney.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure messages for the window's texts.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

constexpr qint64 Reais(qint64 reais, qint64 cents = 0)
{
    return reais * PaymentMoney::PerReal + cents * PaymentMoney::PerCent;
}

const PixCharge ShopAccount{QStringLiteral("loja.festa@exemplo.com.br"),
                            QStringLiteral("Cantina da Paróquia São José"),
                            QStringLiteral("São José dos Campos"), std::nullopt, QString()};

// Runs the dialog modally and lets act drive it once it is shown.
int ExecWith(TFrmReceber& dialog, const std::function<void()>& act)
{
    QTimer::singleShot(0, &dialog, [&] {
        QApplication::setActiveWindow(&dialog);
        act();
        if (dialog.isVisible()) // a step that did not close it: fail, but never hang
            QTimer::singleShot(0, &dialog, [&] { dialog.done(-1); });
    });
    return dialog.exec();
}

QString FieldText(const TFrmReceber& dialog, PaymentMethod method)
{
    return dialog.Edit(method)->text().trimmed();
}

class ReceivePaymentTest : public ::testing::Test
{
protected:
    void TearDown() override { SetMessDlgHook(nullptr); }

    // Answers each question with the key a cashier presses, and keeps what was asked.
    void AnswerWithKey(Qt::Key key)
    {
        SetMessDlgHook([this, key](TMessageForm& form) {
            asked << form.findChild<QWidget*>("Message")->property("text").toString();
            for (QPushButton* button : form.findChildren<QPushButton*>())
                preselected |= button->isDefault();
            form.show();
            QTest::keyClick(&form, key);
            const int result = form.isVisible() ? mrNone : form.result();
            form.hide();
            return result;
        });
    }
    QStringList asked;
    bool preselected = false;
};

// Cash takes all that is due until the cashier types what was handed over; the change is what
// passes the total.
TEST_F(ReceivePaymentTest, CashHandedOverGivesTheChangeAndEnterConfirms)
{
    struct Case
    {
        const char* typed;
        const char* situacao;
        qint64 cash;
        qint64 change;
    };
    const Case cases[] = {
        {"", "Troco: R$ 0,00", Reais(17), 0},
        {"20,00", "Troco: R$ 3,00", Reais(20), Reais(3)},
        {"20", "Troco: R$ 3,00", Reais(20), Reais(3)},
        // The point of the numeric keypad types the decimal comma.
        {"17.5", "Troco: R$ 0,50", Reais(17, 50), Reais(0, 50)},
        {"100", "Troco: R$ 83,00", Reais(100), Reais(83)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TFrmReceber dialog(Reais(17), ShopAccount);
        const int result = ExecWith(dialog, [&] {
            TRealEdit* cash = dialog.Edit(PaymentMethod::Dinheiro);
            EXPECT_EQ(QApplication::focusWidget(), cash);
            EXPECT_EQ(FieldText(dialog, PaymentMethod::Dinheiro), "17,00");
            QTest::keyClicks(cash, c.typed);
            EXPECT_EQ(dialog.LblSituacao()->text(), QString::fromUtf8(c.situacao));
            QTest::keyClick(cash, Qt::Key_Return);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.CashHandedOver(), c.cash);
        EXPECT_EQ(dialog.Change(), c.change);
        EXPECT_EQ(dialog.Payment().CashKept(), Reais(17));
        for (const PaymentMethod other :
             {PaymentMethod::Pix, PaymentMethod::CartaoDebito, PaymentMethod::CartaoCredito})
            EXPECT_EQ(dialog.Amount(other), 0);
        EXPECT_TRUE(dialog.PixPayload().isEmpty());
        EXPECT_TRUE(asked.isEmpty()) << "no PIX, no question";
    }
    EXPECT_EQ(TFrmReceber(Reais(17), ShopAccount).windowTitle(), "Receber Pagamento");
}

TEST_F(ReceivePaymentTest, PixShowsItsCodeForTheAmountAndAsksBeforeConfirming)
{
    TFrmReceber dialog(Reais(17), ShopAccount);
    PixCharge seven = ShopAccount;
    seven.amount = Reais(7);
    const QByteArray expected = BrCode::Payload(seven);
    ASSERT_TRUE(expected.contains("54047.00"));

    AnswerWithKey(Qt::Key_N);
    const int result = ExecWith(dialog, [&] {
        EXPECT_TRUE(dialog.EditCopiaECola()->toPlainText().isEmpty());
        QTest::keyClick(dialog.Edit(PaymentMethod::Dinheiro), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), dialog.Edit(PaymentMethod::Pix));
        QTest::keyClicks(dialog.Edit(PaymentMethod::Pix), "7,00");
        EXPECT_EQ(FieldText(dialog, PaymentMethod::Dinheiro), "10,00")
            << "cash follows what PIX leaves due";
        EXPECT_EQ(dialog.LblSituacao()->text(), "Troco: R$ 0,00");
        EXPECT_EQ(DecodeQrCodes(dialog.ImgQrCode()->pixmap().toImage()), QByteArrayList{expected});
        EXPECT_EQ(dialog.EditCopiaECola()->toPlainText(), QString::fromLatin1(expected));
        EXPECT_EQ(dialog.PixPayload(), expected);

        // "Não": the PIX did not arrive, and the window waits.
        QTest::keyClick(dialog.Edit(PaymentMethod::Pix), Qt::Key_Return);
        EXPECT_EQ(asked, QStringList{QStringLiteral("O PIX de R$ 7,00 foi recebido?")});
        EXPECT_FALSE(preselected) << "only a deliberate answer says the money arrived";
        ASSERT_TRUE(dialog.isVisible());

        AnswerWithKey(Qt::Key_S);
        QTest::mouseClick(dialog.BtnConfirmar(), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(dialog.Amount(PaymentMethod::Pix), Reais(7));
    EXPECT_EQ(dialog.CashHandedOver(), Reais(10));
    EXPECT_EQ(dialog.Change(), 0);
    EXPECT_EQ(dialog.PixPayload(), expected);
}

// The code always carries what the field counts: a change of amount makes a new one, and no
// amount takes it away.
TEST_F(ReceivePaymentTest, TheCodeFollowsThePixAmount)
{
    TFrmReceber dialog(Reais(17), ShopAccount);
    ExecWith(dialog, [&] {
        TRealEdit* pix = dialog.Edit(PaymentMethod::Pix);
        pix->setFocus();
        QTest::keyClicks(pix, "12,5");
        PixCharge charge = ShopAccount;
        charge.amount = Reais(12, 50);
        EXPECT_EQ(DecodeQrCodes(dialog.ImgQrCode()->pixmap().toImage()),
                  QByteArrayList{BrCode::Payload(charge)});
        pix->selectAll();
        QTest::keyClick(pix, Qt::Key_Backspace);
        EXPECT_TRUE(dialog.ImgQrCode()->pixmap().isNull());
        EXPECT_TRUE(dialog.PixPayload().isEmpty());
        EXPECT_TRUE(dialog.EditCopiaECola()->toPlainText().isEmpty());
        EXPECT_EQ(FieldText(dialog, PaymentMethod::Dinheiro), "17,00");
        dialog.reject();
    });
}

TEST_F(ReceivePaymentTest, ShortOfTheTotalNothingConfirmsAndNoMethodButCashPassesIt)
{
    TFrmReceber dialog(Reais(17), ShopAccount);
    const int result = ExecWith(dialog, [&] {
        QTest::keyClicks(dialog.Edit(PaymentMethod::Dinheiro), "10");
        EXPECT_EQ(dialog.LblSituacao()->text(), "Falta: R$ 7,00");
        EXPECT_FALSE(dialog.BtnConfirmar()->isEnabled());
        QTest::keyClick(dialog.Edit(PaymentMethod::Dinheiro), Qt::Key_Return);
        ASSERT_TRUE(dialog.isVisible());

        // A card takes no more than the total: what was handed over in cash then goes back.
        QTest::keyClick(dialog.Edit(PaymentMethod::Dinheiro), Qt::Key_Tab);
        QTest::keyClick(dialog.Edit(PaymentMethod::Pix), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), dialog.Edit(PaymentMethod::CartaoDebito));
        QTest::keyClicks(dialog.Edit(PaymentMethod::CartaoDebito), "50");
        EXPECT_EQ(FieldText(dialog, PaymentMethod::CartaoDebito), "17,00");
        EXPECT_EQ(dialog.LblSituacao()->text(), "Troco: R$ 10,00");
        // Nothing is left for the credit card.
        QTest::keyClick(dialog.Edit(PaymentMethod::CartaoDebito), Qt::Key_Tab);
        QTest::keyClicks(dialog.Edit(PaymentMethod::CartaoCredito), "1");
        EXPECT_EQ(FieldText(dialog, PaymentMethod::CartaoCredito), "0,00");
        EXPECT_EQ(dialog.Amount(PaymentMethod::CartaoCredito), 0);

        // The card's part of the cash's shortfall covers the total exactly.
        QTest::keyClick(dialog.Edit(PaymentMethod::CartaoCredito), Qt::Key_Backtab);
        QTest::keyClicks(dialog.Edit(PaymentMethod::CartaoDebito), "7");
        EXPECT_EQ(dialog.LblSituacao()->text(), "Troco: R$ 0,00");
        EXPECT_TRUE(dialog.BtnConfirmar()->isEnabled());

        // Less cash than it was brings the shortfall back.
        dialog.Edit(PaymentMethod::Dinheiro)->setFocus();
        QTest::keyClicks(dialog.Edit(PaymentMethod::Dinheiro), "5");
        EXPECT_EQ(dialog.LblSituacao()->text(), "Falta: R$ 5,00");
        EXPECT_FALSE(dialog.BtnConfirmar()->isEnabled());
        QTest::keyClick(dialog.Edit(PaymentMethod::Dinheiro), Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(asked.isEmpty());
}

// Pasting from the field's menu passes its character filter: a text that is no amount counts as
// nothing and says why, and the sale waits for a number.
TEST_F(ReceivePaymentTest, PastedTextThatIsNoAmountStopsTheConfirmation)
{
    QStringList fieldErrors;
    TRealEdit::SetErrorHandler([&](QWidget*, const QString& message) { fieldErrors << message; });
    TFrmReceber dialog(Reais(17), ShopAccount);
    const int result = ExecWith(dialog, [&] {
        TRealEdit* cash = dialog.Edit(PaymentMethod::Dinheiro);
        QApplication::clipboard()->setText(QStringLiteral("20 reais"));
        cash->paste(); // as the field's context menu does
        ASSERT_EQ(cash->text(), "20 reais");
        EXPECT_TRUE(dialog.LblSituacao()->text().contains(QStringLiteral("não é um número")))
            << dialog.LblSituacao()->text().toStdString();
        EXPECT_FALSE(dialog.BtnConfirmar()->isEnabled());
        QTest::keyClick(cash, Qt::Key_Return);
        ASSERT_TRUE(dialog.isVisible());

        cash->selectAll();
        QTest::keyClicks(cash, "20");
        EXPECT_EQ(dialog.LblSituacao()->text(), "Troco: R$ 3,00");
        QTest::keyClick(cash, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.Change(), Reais(3));
    EXPECT_TRUE(fieldErrors.isEmpty());
}

TEST_F(ReceivePaymentTest, VoltarAndEscapeTakeNothing)
{
    for (const bool escape : {true, false}) {
        TFrmReceber dialog(Reais(17), ShopAccount);
        const int result = ExecWith(dialog, [&] {
            QTest::keyClicks(dialog.Edit(PaymentMethod::Dinheiro), "20");
            if (escape)
                QTest::keyClick(dialog.Edit(PaymentMethod::Dinheiro), Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.BtnVoltar(), Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Rejected) << escape;
    }
}

TEST_F(ReceivePaymentTest, TabWalksTheMethodsInTheirOrderThenTheButtons)
{
    TFrmReceber dialog(Reais(17), ShopAccount);
    ExecWith(dialog, [&] {
        const QList<QWidget*> order{
            dialog.Edit(PaymentMethod::Pix), dialog.Edit(PaymentMethod::CartaoDebito),
            dialog.Edit(PaymentMethod::CartaoCredito), dialog.BtnConfirmar(), dialog.BtnVoltar()};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
        }
        // Enter on a focused button presses that button.
        QTest::keyClick(dialog.BtnVoltar(), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Without an account a code can be made for, PIX is off and the window says why.
TEST_F(ReceivePaymentTest, PixIsOffWithoutAnAccountItCanBePaidTo)
{
    struct Case
    {
        PixCharge account;
        const char* why;
    };
    PixCharge noKey = ShopAccount;
    noKey.key = QStringLiteral("  ");
    PixCharge badKey = ShopAccount;
    badKey.key = QStringLiteral("123.456.789-00");
    PixCharge noCity = ShopAccount;
    noCity.city.clear();
    const Case cases[] = {
        {noKey, "Chave PIX"},
        {badKey, "chave PIX não serve"},
        {noCity, "cidade"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TFrmReceber dialog(Reais(17), c.account);
        EXPECT_FALSE(dialog.PixAvailable());
        const int result = ExecWith(dialog, [&] {
            EXPECT_FALSE(dialog.Edit(PaymentMethod::Pix)->isEnabled());
            EXPECT_TRUE(dialog.ImgQrCode()->text().contains(QString::fromUtf8(c.why)))
                << dialog.ImgQrCode()->text().toStdString();
            QTest::keyClick(dialog.Edit(PaymentMethod::Dinheiro), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), dialog.Edit(PaymentMethod::CartaoDebito));
            QTest::keyClicks(dialog.Edit(PaymentMethod::CartaoDebito), "17");
            QTest::keyClick(dialog.Edit(PaymentMethod::CartaoDebito), Qt::Key_Return);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.Amount(PaymentMethod::CartaoDebito), Reais(17));
        EXPECT_EQ(dialog.CashHandedOver(), 0);
    }
}

} // namespace
