#include "AppFixture.h"
#include "CataloguePacket.h"
#include "WaitFor.h"
#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "common/widgets/TRealEdit.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <limits>

namespace {

using MainWindowTest = AppFixture;

// A catalogue packet with no rows, which is what a run without products must leave on disk.
const QByteArray EmptyCatalogue = CataloguePacket(QByteArray());

TEST_F(MainWindowTest, FirstStartWithoutFiles)
{
    Start();
    EXPECT_EQ(Frm().GidProdutos()->model()->rowCount(), 0);
    EXPECT_EQ(Frm().PageControl()->currentWidget(), Frm().TabCadastro());
    EXPECT_EQ(Frm().EditDescricao()->text(), "");
    // The empty price is padded with blanks on the left to ten characters, so the six leading
    // spaces are part of the expected text.
    EXPECT_EQ(Frm().EditValor()->text(), "      0,00");
    EXPECT_FALSE(Frm().BtnGravar()->isEnabled());
    EXPECT_FALSE(Frm().BtnExcluir()->isEnabled());
    EXPECT_EQ(Frm().EditEmpresa()->text(), "QUORVEL'S Software");
    EXPECT_EQ(Frm().CbxColunas()->currentText(), "40 Colunas");
    EXPECT_FALSE(Frm().ChkImprPreco()->isChecked());
    EXPECT_EQ(Frm().windowTitle(), QStringLiteral("Manutenção de Fichas - Versão: 1.00"));
    EXPECT_EQ(Frm().size(), QSize(587, 366));
    const QStringList titles = {"Id", QStringLiteral("Descrição do Produto"),
                                QStringLiteral("Preço"), "Contador"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(Frm().GidProdutos()->model()->headerData(c, Qt::Horizontal).toString(),
                  titles[c]);
    Stop();
    // The first run creates the empty catalogue, field list and all.
    EXPECT_EQ(dir.read("Produtos.xml"), EmptyCatalogue);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The limit is six characters: "Paste" has five, so Gravar stays off and the hint shows, and the
// added "l" makes six. Backspace goes back over the same edge, to prove that the state follows the
// length both ways.
TEST_F(MainWindowTest, GravarFollowsTheDescriptionLength)
{
    Start();
    // isVisibleTo asks whether the label itself is hidden within the form, so the answer does not
    // depend on the form being on screen.
    EXPECT_FALSE(Frm().LblDica()->isVisibleTo(&Frm())) << "no hint before any typing";
    TypeDescription("Paste");
    EXPECT_FALSE(Frm().BtnGravar()->isEnabled());
    EXPECT_TRUE(Frm().LblDica()->isVisibleTo(&Frm()));
    EXPECT_EQ(Frm().LblDica()->text(), QStringLiteral("Descrição: mínimo de 6 caracteres"));
    TypeDescription("l");
    EXPECT_TRUE(Frm().BtnGravar()->isEnabled());
    EXPECT_FALSE(Frm().LblDica()->isVisibleTo(&Frm()));
    QTest::keyClick(Frm().EditDescricao(), Qt::Key_Backspace);
    EXPECT_FALSE(Frm().BtnGravar()->isEnabled());
    EXPECT_TRUE(Frm().LblDica()->isVisibleTo(&Frm()));
    TypeDescription("l");
    QTest::mouseClick(Frm().BtnLimpar(), Qt::LeftButton);
    EXPECT_FALSE(Frm().BtnGravar()->isEnabled());
    EXPECT_EQ(Frm().EditDescricao()->text(), "");
}

TEST_F(MainWindowTest, EnterPressesTheFocusedButtonAsSpaceDoes)
{
    // A key press shows the button down for a moment before it clicks.
    const auto press = [](QPushButton* button, Qt::Key key) {
        QSignalSpy clicked(button, &QPushButton::clicked);
        button->setFocus();
        QTest::keyClick(button, key);
        EXPECT_TRUE(WaitFor([&] { return !clicked.isEmpty(); }))
            << button->objectName().toStdString() << " never clicked";
    };
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        Start();
        TypeDescription("Pastel de Vento");
        TypePrice("3,5");
        press(Frm().BtnLimpar(), key);
        EXPECT_EQ(Frm().EditDescricao()->text(), "") << "Limpar cleared the fields";

        TypeDescription("Pastel de Vento");
        TypePrice("3,5");
        const int before = Data().RecordCount();
        press(Frm().BtnGravar(), key);
        EXPECT_EQ(Data().RecordCount(), before + 1) << "Gravar saved the product";

        Frm().PageControl()->setCurrentWidget(Frm().TabEmpresa());
        Frm().EditEmpresa()->setText(QStringLiteral("Pastelaria da Praça"));
        press(Frm().BtnGravarConf(), key);
        EXPECT_EQ(Frm().PageControl()->currentWidget(), Frm().TabCadastro());
        EXPECT_TRUE(dir.read("Caixa01.ini").contains("Pastelaria da Pra"));
        Stop();
        QFile::remove(dir.file("Caixa01.ini"));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MainWindowTest, EnterInThePriceSavesWhenGravarIsOn)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        Start();
        const int before = Data().RecordCount();
        TRealEdit* price = Frm().EditValor();
        // Too short a description: Gravar is off, so Enter leaves everything as typed.
        TypeDescription("Past");
        price->setFocus(Qt::TabFocusReason);
        TypePrice("7,50");
        QTest::keyClick(price, key);
        QCoreApplication::processEvents(); // anything the key left for later
        EXPECT_EQ(Data().RecordCount(), before);
        EXPECT_EQ(Frm().EditDescricao()->text(), "Past");
        EXPECT_EQ(price->text(), "7,50");
        EXPECT_TRUE(price->hasFocus());

        TypeDescription("el de Vento");
        price->setFocus(Qt::TabFocusReason);
        QTest::keyClick(price, key);
        WaitFor([&] { return Data().RecordCount() == before + 1; });
        ASSERT_EQ(Data().RecordCount(), before + 1);
        EXPECT_EQ(Data().Value(before, ProductField::Produto), "Pastel de Vento");
        EXPECT_EQ(Data().Value(before, ProductField::Preco), 7.5);
        EXPECT_EQ(Frm().EditDescricao()->text(), "") << "ready for the next product";
        Stop();
    }
    // Tab still goes on to "Limpar", not to "Gravar".
    Start();
    Frm().EditValor()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Frm().EditValor(), Qt::Key_Tab);
    EXPECT_TRUE(Frm().BtnLimpar()->hasFocus());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The first click is refused for its zero price but keeps the description, so typing only a price
// is enough for the second click to save "Pastel de Queijo". The file is read while the program is
// still running, which shows that saving does not wait for the exit.
TEST_F(MainWindowTest, SavingAppendsAndWritesTheFileAtOnce)
{
    Start();
    TypeDescription("Pastel de Queijo");
    QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    EXPECT_EQ(Data().RecordCount(), 0) << "a price of 0 saves nothing";

    // A typed point is turned into the decimal comma, so "4.5" reads "4,5" on screen.
    TypePrice("4.5");
    EXPECT_EQ(Frm().EditValor()->text(), "4,5");
    QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    ASSERT_EQ(Data().RecordCount(), 1);
    EXPECT_EQ(Data().Value(0, ProductField::Id), 102030456);
    EXPECT_EQ(Data().Value(0, ProductField::Produto), "Pastel de Queijo");
    EXPECT_EQ(Data().Value(0, ProductField::Preco), 4.5);
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 0);
    // The fields are cleared for the next product.
    EXPECT_EQ(Frm().EditDescricao()->text(), "");
    EXPECT_FALSE(Frm().BtnGravar()->isEnabled());
    // The file keeps the point as decimal separator whatever the screen shows.
    EXPECT_TRUE(dir.read("Produtos.xml")
                    .contains("Produto=\"Pastel de Queijo\" Preco=\"4.5\" Contador=\"0\""));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MainWindowTest, SavedIdsStayUniqueAndNonZero)
{
    Start();
    // The two saves follow each other at once, so an Id taken from the time alone could come out
    // the same for both.
    for (const char* name : {"Produto A", "Produto B"}) {
        TypeDescription(name);
        TypePrice("1");
        QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    }
    ASSERT_EQ(Data().RecordCount(), 2);
    EXPECT_NE(Data().Value(0, ProductField::Id), Data().Value(1, ProductField::Id));
    // Midnight converts to 0, yet a save at that very time must still hand out another Id, which
    // the next line checks.
    EXPECT_EQ(ProductCatalogue::IdFromTime(QTime(0, 0)), 0);
    EXPECT_NE(Frm().Catalogue().SaveProduct("Meia-noite", 1, QTime(0, 0)), 0);
}

TEST_F(MainWindowTest, EditingALoadedProductChangesItAndGivesANewId)
{
    dir.copyData("app/duplicate-ids.xml", "Produtos.xml");
    Start();
    ASSERT_EQ(Data().RecordCount(), 2);
    // Both products share an Id; the save must still reach the one loaded.
    ClickGridRow(1);
    EXPECT_EQ(Data().RecNo(), 1);
    DoubleClickGridRow(1);
    // This Id belongs to both rows, so it cannot tell which product is being edited; the row has
    // to.
    EXPECT_EQ(Frm().TmpId(), 101010100);
    EXPECT_EQ(Frm().EditDescricao()->text(), "Caldo de Cana");
    EXPECT_EQ(Frm().EditValor()->text(), "      3,00");
    EXPECT_TRUE(Frm().BtnExcluir()->isEnabled());
    TypePrice("3,5");
    QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    ASSERT_EQ(Data().RecordCount(), 2);
    // The first row has the same Id and must keep its price; a search by Id would have changed
    // this one instead.
    EXPECT_EQ(Data().Value(0, ProductField::Preco), 4.5);
    EXPECT_EQ(Data().Value(1, ProductField::Preco), 3.5);
    EXPECT_EQ(Data().Value(1, ProductField::Id), 102030456);
    // Only the price and the Id change; the counter the product had in the file is carried over.
    EXPECT_EQ(Data().Value(1, ProductField::Contador), 7);
    EXPECT_FALSE(Frm().BtnExcluir()->isEnabled());
}

TEST_F(MainWindowTest, CatalogueSurvivesARestartAndAnUnchangedRunLeavesTheFile)
{
    Start();
    // The name holds an ampersand, quotes and angle brackets, which XML must escape, besides
    // accented letters, so the round trip tests escaping and encoding together.
    Frm().EditDescricao()->setText(QStringLiteral("Açaí & \"Cia\" <grande>"));
    TypePrice("12,5");
    QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    Restart();
    ASSERT_EQ(Data().RecordCount(), 1);
    EXPECT_EQ(Data().Value(0, ProductField::Produto), QStringLiteral("Açaí & \"Cia\" <grande>"));
    EXPECT_EQ(Frm().GidProdutos()->model()->index(0, 2).data().toString(),
              QLocale().toCurrencyString(12.5));
    const QByteArray before = dir.read("Produtos.xml");
    // This run loads and closes without a change, so the file must come out byte for byte the
    // same.
    Restart();
    Stop();
    EXPECT_EQ(dir.read("Produtos.xml"), before);
}

TEST_F(MainWindowTest, UnreadableCatalogueIsReportedAndNeverOverwritten)
{
    // The packet breaks off inside METADATA, so it is not well-formed XML and cannot be loaded.
    const QByteArray broken = "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA>";
    dir.write("Produtos.xml", broken);
    Start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Produtos.xml")) << errors[0].toStdString();
    EXPECT_EQ(Frm().GidProdutos()->model()->rowCount(), 0);
    TypeDescription("Pastel de Carne");
    TypePrice("4");
    QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    // The first message came from loading and the second from the refused save.
    EXPECT_EQ(errors.size(), 2) << "a change is refused with a message";
    Stop();
    EXPECT_EQ(dir.read("Produtos.xml"), broken);
}

TEST_F(MainWindowTest, GridModelIsConsistent)
{
    dir.copyData("app/duplicate-ids.xml", "Produtos.xml");
    Start();
    // The tester listens to the model's signals and ends the program at the first inconsistency,
    // so the steps below are checked as they happen and not only by the final count.
    QAbstractItemModelTester tester(Frm().GidProdutos()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    TypeDescription("Produto novo");
    TypePrice("2");
    QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    Frm().Catalogue().ResetCounters();
    ClickGridRow(0);
    Frm().Catalogue().DeleteCurrent();
    // Two rows were loaded, one was added and one deleted.
    EXPECT_EQ(Frm().GidProdutos()->model()->rowCount(), 2);
    EXPECT_FALSE(Frm().GidProdutos()->model()->flags(Frm().GidProdutos()->model()->index(0, 0)) &
                 Qt::ItemIsEditable);
}

TEST_F(MainWindowTest, AFailedWriteKeepsTheProductAndARetryDoesNotDoubleIt)
{
    Start();
    TypeDescription("Pastel de Carne");
    TypePrice("6,5");
    // The hook makes only the commit step fail, the point where the new content would take the
    // place of the old file.
    SetAtomicFaultHook([](AtomicStep step) { return step == AtomicStep::Commit; });
    QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    // The hook is cleared before the first assertion, because an ASSERT that fails leaves the test
    // at once and would let the fault reach later tests.
    SetAtomicFaultHook(nullptr);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Produtos.xml")) << errors[0].toStdString();
    EXPECT_EQ(Frm().EditDescricao()->text(), "Pastel de Carne") << "nothing typed is lost";
    QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    EXPECT_EQ(Data().RecordCount(), 1);
    // The blank after ROW keeps longer tag names that begin the same way out of the count.
    EXPECT_EQ(dir.read("Produtos.xml").count("<ROW "), 1);
}

TEST_F(MainWindowTest, ACounterThatWouldOverflowIsRefusedAndLeftAsItWas)
{
    dir.copyData("app/duplicate-ids.xml", "Produtos.xml");
    Start();
    // The counter stands at 41, so adding the largest 32-bit value would go past the range of
    // qint32.
    EXPECT_THROW(Frm().Catalogue().AddToCounter(0, std::numeric_limits<qint32>::max()), AppError);
    // A refusal must not leave the record open for editing.
    EXPECT_EQ(Data().DataState(), TProductDataSet::State::Browse);
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 41);
}

TEST_F(MainWindowTest, DoubleClickOnTheTitlesLoadsTheCurrentProduct)
{
    dir.copyData("app/duplicate-ids.xml", "Produtos.xml");
    Start();
    ClickGridRow(1);
    QHeaderView* titles = Frm().GidProdutos()->horizontalHeader();
    // The click goes to the header's viewport, five pixels into the second title. It names no row,
    // so the product loaded is the current one, chosen by the click on row 1.
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {},
                       QPoint(titles->sectionPosition(1) + 5, 5));
    EXPECT_EQ(Frm().EditDescricao()->text(), "Caldo de Cana");
    EXPECT_TRUE(Frm().BtnExcluir()->isEnabled());
}

} // namespace
