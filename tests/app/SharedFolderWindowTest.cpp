/*
 * Tests the main window while a second station changes the same catalogue file. The other station
 * is a separate catalogue object, so its work can reach the window only through the file, either
 * when the refresh timer fires or when the window becomes active again. SetUp opens both on the
 * same two products, and the tests compare the grid, the form and the file after the other
 * station's change.
 */
#include "AppFixture.h"
#include "common/widgets/TRealEdit.h"

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// The main window with a second station working on the same folder.
class SharedFolderWindowTest : public AppFixture
{
protected:
    // The catalogue is copied before Start so that the window loads it, and the second station
    // then opens the same path.
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        Start();
        other.Open(dir.file("Produtos.xml"));
    }
    QStringList GridProducts()
    {
        QStringList products;
        const QAbstractItemModel* model = Frm().GidProdutos()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            products << model->index(row, 1).data().toString();
        return products;
    }
    // Deletes the first product and adds one, as another cashier would.
    void OtherStationChangesTheCatalogue()
    {
        // DeleteCurrent works on the current record, so the first one is made current beforehand.
        other.DataSet().SetRecNo(0);
        other.DeleteCurrent();
        other.SaveProduct(QStringLiteral("Caldo de Cana"), 5, QTime(9, 0));
    }

    // Has its own data set, apart from the window's.
    ProductCatalogue other;
};

// The second product in the copied file; it moves up to row 0 once the other station deletes the
// first.
const QString PaoDeQueijo = QStringLiteral("Pão de Queijo Maçã Café Crème");

TEST_F(SharedFolderWindowTest, TheGridShowsAnotherStationsWorkWithinTheTimersRound)
{
    QAbstractItemModelTester tester(Frm().GidProdutos()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Selects the product that survives, so that its move from row 1 to row 0 shows whether the
    // selection follows the product or stays on the row number.
    ClickGridRow(1);
    OtherStationChangesTheCatalogue();
    EXPECT_LE(Frm().RefreshTimer()->interval(), 2000);
    // The size is tested before index 1 is read, because the list may be shorter during a refresh.
    // Three intervals leave room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return GridProducts().size() == 2 && GridProducts()[1] == "Caldo de Cana"; },
        3 * Frm().RefreshTimer()->interval()));
    EXPECT_EQ(GridProducts(), (QStringList{PaoDeQueijo, "Caldo de Cana"}));
    EXPECT_EQ(Frm().GidProdutos()->currentIndex().row(), 0) << "the current product is followed";
    EXPECT_EQ(Data().RecNo(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(SharedFolderWindowTest, ComingBackToTheWindowShowsTheFileAtOnce)
{
    // A second window takes the activation away, so that giving it back is a real change. The grid
    // is then compared without any wait for the timer.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    OtherStationChangesTheCatalogue();
    QApplication::setActiveWindow(&Frm());
    EXPECT_EQ(GridProducts(), (QStringList{PaoDeQueijo, "Caldo de Cana"}));
}

TEST_F(SharedFolderWindowTest, SavingAProductDeletedElsewhereSaysSoAndKeepsWhatWasTyped)
{
    DoubleClickGridRow(0);
    Frm().EditDescricao()->setText(QStringLiteral("Pastel de Carne"));
    OtherStationChangesTheCatalogue();
    // Read after the other station's write, so the comparison below shows that the refused save
    // wrote nothing.
    const QByteArray before = dir.read("Produtos.xml");

    QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    ASSERT_EQ(errors, QStringList{ProductCatalogue::ChangedElsewhereMessage()});
    EXPECT_EQ(Frm().EditDescricao()->text(), "Pastel de Carne");
    EXPECT_EQ(Frm().EditValor()->Value(), 1234.5);
    EXPECT_EQ(dir.read("Produtos.xml"), before);
    EXPECT_EQ(GridProducts(), (QStringList{PaoDeQueijo, "Caldo de Cana"}))
        << "the grid shows the file as it is";

    // Cleared, the same text is a new product.
    QTest::mouseClick(Frm().BtnLimpar(), Qt::LeftButton);
    TypeDescription("Pastel de Carne");
    TypePrice("6,5");
    QTest::mouseClick(Frm().BtnGravar(), Qt::LeftButton);
    // The two products in the file plus the new one; the single message is still the one from the
    // refused save.
    EXPECT_EQ(GridProducts().size(), 3);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(SharedFolderWindowTest, ThePopupMenuOpensAtThePointerOnTheGrid)
{
    QWidget* viewport = Frm().GidProdutos()->viewport();
    const QPoint at(40, 25);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    // sendEvent delivers the event directly and returns with the menu still open, so its position
    // can be checked straight away.
    QApplication::sendEvent(viewport, &event);
    ASSERT_TRUE(Frm().PopupMenu()->isVisible());
    EXPECT_EQ(Frm().PopupMenu()->pos(), viewport->mapToGlobal(at));
    Frm().PopupMenu()->close();
}

} // namespace
