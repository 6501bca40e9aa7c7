#include "app/SalePage.h"

#include "AppFixture.h"
#include "CataloguePacket.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "payment/PaymentMoney.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

const QByteArray Catalogue =
    CataloguePacket(R"(<ROW Id="10" Produto="Pastel" Preco="6" Contador="0"/>)"
                    R"(<ROW Id="20" Produto="Caldo de Cana" Preco="5" Contador="0"/>)"
                    R"(<ROW Id="30" Produto="Pastel Doce" Preco="6" Contador="0"/>)");

// The sale's lines as the list shows them: "product quantity price subtotal".
QStringList Lines(const SalePage& page)
{
    QStringList lines;
    const QAbstractItemModel* model = page.GidItens()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        lines << cells.join(u' ');
    }
    return lines;
}

class SalePageTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.write("Produtos.xml", Catalogue);
        Start();
    }
    void TearDown() override
    {
        SetMessDlgHook(nullptr);
        AppFixture::TearDown();
    }
    SalePage& Page() { return *Frm().TabVenda(); }
    QTableView* Grid() { return Frm().GidProdutos(); }
    void Pick(int row) { Grid()->setCurrentIndex(Grid()->model()->index(row, 1)); }
    // Types keys on the grid, as a cashier does with the grid in focus.
    void TypeOnGrid(const QString& keys) { QTest::keyClicks(Grid(), keys); }
    void EnterOn(int row)
    {
        Pick(row);
        QTest::keyClick(Grid(), Qt::Key_Return);
    }
    // Answers each question with result, and keeps what was asked and what was preselected.
    void Answer(int result)
    {
        SetMessDlgHook([this, result](TMessageForm& form) {
            asked << form.findChild<QWidget*>("Message")->property("text").toString();
            preselected << (form.DefaultButton() ? form.DefaultButton()->text() : QString());
            return result;
        });
    }
    QStringList asked;
    QStringList preselected;
};

TEST_F(SalePageTest, F2BringsTheSalePageFromAnywhereWithTheGridReady)
{
    EXPECT_EQ(Frm().PageControl()->tabText(2), "Venda");
    for (QWidget* from :
         {static_cast<QWidget*>(Frm().EditDescricao()), static_cast<QWidget*>(Frm().EditEmpresa()),
          static_cast<QWidget*>(Grid())}) {
        Frm().PageControl()->setCurrentIndex(from == Frm().EditEmpresa() ? 1 : 0);
        from->setFocus();
        QTest::keyClick(from, Qt::Key_F2);
        EXPECT_EQ(Frm().PageControl()->currentWidget(), &Page())
            << from->objectName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), Grid());
    }
    EXPECT_EQ(Page().EditQuantidade()->value(), 1);
    EXPECT_EQ(Page().LblTotal()->text(), "Total da Venda: R$ 0,00");
    EXPECT_FALSE(Page().BtnReceber()->isEnabled()) << "nothing to receive";
    EXPECT_EQ(Page().BtnReceber()->text(), "Receber (F5)");
    EXPECT_EQ(Page().BtnCancelarVenda()->text(), "Cancelar Venda (F8)");
}

// 2 and Enter on a product, Enter on another, the first again: each product on one line, and
// Quantidade back to 1 after each.
TEST_F(SalePageTest, EnterAddsQuantidadeUnitsAndTheSameProductAddsUpOnItsLine)
{
    QTest::keyClick(Grid(), Qt::Key_F2);
    TypeOnGrid("2");
    EXPECT_EQ(Page().EditQuantidade()->value(), 2);
    EnterOn(0);
    EXPECT_EQ(Page().EditQuantidade()->value(), 1);
    EnterOn(1);
    EXPECT_EQ(Page().LblTotal()->text(), "Total da Venda: R$ 17,00");
    EnterOn(0);
    // Another product at the same price is a line of its own.
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {},
                       Grid()->visualRect(Grid()->model()->index(2, 1)).center());
    EXPECT_EQ(Lines(Page()),
              (QStringList{"Pastel 3 R$ 6,00 R$ 18,00", "Caldo de Cana 1 R$ 5,00 R$ 5,00",
                           "Pastel Doce 1 R$ 6,00 R$ 6,00"}));
    EXPECT_EQ(Page().LblTotal()->text(), "Total da Venda: R$ 29,00");
    EXPECT_EQ(Page().Sale().Total(), 29 * PaymentMoney::PerReal);
    EXPECT_TRUE(Page().BtnReceber()->isEnabled());
    EXPECT_TRUE(Frm().EditDescricao()->text().isEmpty()) << "nothing loaded on Cadastro";
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 0) << "nothing issued yet";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(SalePageTest, DigitsTypedOnTheGridGoIntoQuantidade)
{
    const struct
    {
        const char* typed;
        int quantidade;
    } cases[] = {
        {"12", 12}, {"0", 1}, {"05", 5}, {"123456", 12345}, {"a3", 3},
    };
    QTest::keyClick(Grid(), Qt::Key_F2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeOnGrid(QString::fromLatin1(c.typed));
        EXPECT_EQ(Page().EditQuantidade()->value(), c.quantidade);
        EnterOn(1);
        EXPECT_EQ(Page().EditQuantidade()->value(), 1) << "the next product starts at 1";
    }
    EXPECT_EQ(Page().Sale().Items().at(0).quantity, 12 + 1 + 5 + 12345 + 3);
    // Typed in the keypad's digits as well.
    QTest::keyClick(Grid(), Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(Page().EditQuantidade()->value(), 7);
}

TEST_F(SalePageTest, OnCadastroDigitsAndEnterOnTheGridDoWhatTheyAlwaysDid)
{
    QTest::keyClick(Grid(), Qt::Key_F2);
    EnterOn(0);
    Frm().PageControl()->setCurrentWidget(Frm().TabCadastro());
    TypeOnGrid("3");
    EXPECT_EQ(Page().EditQuantidade()->value(), 1);
    bool asked = false;
    QTimer::singleShot(0, &Imprimir(), [this, &asked] {
        asked = Imprimir().isVisible();
        Imprimir().done(TFrmImprimir::mrCancel);
    });
    EnterOn(1);
    EXPECT_TRUE(asked) << "Enter on Cadastro asks the quantity of an issue";
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {},
                       Grid()->visualRect(Grid()->model()->index(1, 1)).center());
    EXPECT_EQ(Frm().EditDescricao()->text(), "Caldo de Cana") << "a double click loads the product";
    // The sale waited on its page.
    QTest::keyClick(Grid(), Qt::Key_F2);
    EXPECT_EQ(Lines(Page()), QStringList{"Pastel 1 R$ 6,00 R$ 6,00"});
}

TEST_F(SalePageTest, DeleteOnTheListRemovesTheLine)
{
    QTest::keyClick(Grid(), Qt::Key_F2);
    EnterOn(0);
    EnterOn(1);
    QTableView* list = Page().GidItens();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Lines(Page()), QStringList{"Caldo de Cana 1 R$ 5,00 R$ 5,00"});
    EXPECT_EQ(Page().LblTotal()->text(), "Total da Venda: R$ 5,00");
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(Lines(Page()).isEmpty());
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_FALSE(Page().BtnReceber()->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(SalePageTest, F8AsksWithNaoPreselectedAndEmptiesTheSaleOnlyOnSim)
{
    QTest::keyClick(Grid(), Qt::Key_F2);
    TypeOnGrid("2");
    EnterOn(0);
    Answer(mrNo);
    QTest::keyClick(Grid(), Qt::Key_F8);
    EXPECT_EQ(asked, QStringList{"Cancelar a venda?"});
    EXPECT_EQ(preselected, QStringList{QStringLiteral("Não")});
    EXPECT_EQ(Lines(Page()), QStringList{"Pastel 2 R$ 6,00 R$ 12,00"});

    Answer(mrYes);
    QTest::keyClick(Grid(), Qt::Key_F8);
    EXPECT_TRUE(Lines(Page()).isEmpty());
    EXPECT_EQ(Page().LblTotal()->text(), "Total da Venda: R$ 0,00");
    // An empty sale has nothing to cancel or receive: no question.
    asked.clear();
    QTest::keyClick(Grid(), Qt::Key_F8);
    QTest::keyClick(Grid(), Qt::Key_F5);
    EXPECT_TRUE(asked.isEmpty());
    // Away from the page, F8 is no key of the sale's.
    EnterOn(0);
    Frm().PageControl()->setCurrentWidget(Frm().TabCadastro());
    QTest::keyClick(Grid(), Qt::Key_F8);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(SalePageTest, ClosingTheWindowWithASaleAsksFirst)
{
    QTest::keyClick(Grid(), Qt::Key_F2);
    EnterOn(0);
    Answer(mrNo);
    EXPECT_FALSE(Frm().close());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("perder a venda")) << asked[0].toStdString();
    EXPECT_EQ(preselected, QStringList{QStringLiteral("Não")});
    EXPECT_TRUE(Frm().isVisible());
    Answer(mrYes);
    EXPECT_TRUE(Frm().close());

    // With no sale nothing is asked.
    Restart();
    asked.clear();
    EXPECT_TRUE(Frm().close());
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace
