/*
 * Checks that a product is deleted, or the counters zeroed, after the operator agrees and not
 * before, and that the change reaches Produtos.xml. Answer installs a hook that replies to message
 * dialogs in the operator's place, so no dialog waits for a click, and it notes the question and
 * the button captions. The fixture leaves Start to the tests, because one of them removes the
 * catalogue first.
 */
#include "AppFixture.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

class CatalogueGuardsTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
    }
    void TearDown() override
    {
        // The hook captures this fixture and is shared by the whole program, so it must go before
        // the fixture does.
        SetMessDlgHook(nullptr);
        AppFixture::TearDown();
    }
    // Answers every question with result and records what was asked and offered.
    void Answer(int result)
    {
        // A later call replaces the answer but not the records, so asked and offered run on
        // through a test, with one question at the same index in both.
        SetMessDlgHook([this, result](TMessageForm& form) {
            QStringList captions;
            for (QPushButton* button : form.findChildren<QPushButton*>())
                captions << button->text();
            asked << form.findChild<QWidget*>("Message")->property("text").toString();
            offered << captions;
            return result;
        });
    }
    QStringList asked;
    QList<QStringList> offered;
};

TEST_F(CatalogueGuardsTest, ExcluirDeletesTheLoadedProductOnlyOnYes)
{
    Start();
    DoubleClickGridRow(1);
    ASSERT_TRUE(Frm().BtnExcluir()->isEnabled());
    Answer(mrNo);
    QTest::mouseClick(Frm().BtnExcluir(), Qt::LeftButton);
    EXPECT_EQ(Data().RecordCount(), 2);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Confirma a Exclusão do Registro?")});
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].contains("Sim") && offered[0].contains(QStringLiteral("Não")))
        << offered[0].join(',').toStdString();

    Answer(mrYes);
    QTest::mouseClick(Frm().BtnExcluir(), Qt::LeftButton);
    ASSERT_EQ(Data().RecordCount(), 1);
    EXPECT_EQ(Data().Value(0, ProductField::Produto), "Pastel");
    EXPECT_FALSE(dir.read("Produtos.xml").contains("Queijo")) << "the deletion is on disk at once";
    // The fields keep the deleted product and a second deletion finds nothing.
    EXPECT_TRUE(Frm().BtnExcluir()->isEnabled());
    EXPECT_EQ(Frm().EditDescricao()->text(), QStringLiteral("Pão de Queijo Maçã Café Crème"));
    // Yes is still the installed answer, so a question would not stop this click; the count
    // staying at 1 shows that Pastel is not taken instead.
    QTest::mouseClick(Frm().BtnExcluir(), Qt::LeftButton);
    EXPECT_EQ(Data().RecordCount(), 1);
}

TEST_F(CatalogueGuardsTest, ResettingTheCountersAsksFirst)
{
    Start();
    Answer(mrCancel);
    Frm().ZerarosContadores1Click();
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 41);
    Answer(mrYes);
    Frm().PopupMenu()->actions().at(0)->trigger();
    EXPECT_EQ(asked.last(),
              QStringLiteral("Deseja Realmente Zerar os Contadores de Todos os Produtos?"));
    EXPECT_EQ(Frm().PopupMenu()->actions().at(0)->text(), "Zerar os Contadores");
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 0);
    EXPECT_EQ(Data().Value(1, ProductField::Contador), 0);
    // Both products must read zero on disk; a reset that stopped after the first row would count
    // one.
    EXPECT_EQ(dir.read("Produtos.xml").count("Contador=\"0\""), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(CatalogueGuardsTest, ResettingAnEmptyCatalogueDoesNothing)
{
    QFile::remove(dir.file("Produtos.xml"));
    Start();
    // Yes is ready in case a question comes, so a refusal cannot be what holds the reset back.
    Answer(mrYes);
    Frm().ZerarosContadores1Click();
    EXPECT_TRUE(Data().IsEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(CatalogueGuardsTest, CtrlDeleteRemovesTheGridsCurrentRecord)
{
    Start();
    DoubleClickGridRow(0); // the entry fields hold another product than the one deleted
    ClickGridRow(1);
    Answer(mrCancel);
    QTest::keyClick(Frm().GidProdutos(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Data().RecordCount(), 2);
    EXPECT_EQ(asked, QStringList{"Delete record?"});
    Answer(mrOk);
    QTest::keyClick(Frm().GidProdutos(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(Data().RecordCount(), 1);
    EXPECT_EQ(Data().Value(0, ProductField::Produto), "Pastel");
    // 101010100 belongs to Pastel, loaded by the double click; deleting row 1 must not disturb the
    // entry fields.
    EXPECT_EQ(Frm().TmpId(), 101010100);
    EXPECT_EQ(Frm().EditDescricao()->text(), "Pastel");
    EXPECT_FALSE(dir.read("Produtos.xml").contains("Queijo"));
}

} // namespace
