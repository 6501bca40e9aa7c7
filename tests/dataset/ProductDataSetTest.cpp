/*
 * Drives a product table through its editing states and checks what the buffer, the stored rows,
 * the signals and the file on disk show at each point. Append or Edit opens a buffer, Post moves
 * it into the rows and Cancel drops it; moving to another record posts it too. The table itself
 * writes no file: CatalogueStore loads rows into it, and ProductCatalogue serves the tests that
 * need a real save. Calls share the current record, so many expectations depend on which row the
 * step before left current.
 */
#include "TempAppDir.h"
#include "common/AppError.h"
#include "dataset/CatalogueStore.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/TProductDataSet.h"
#include "dataset/TProductPacketReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using F = ProductField;

// Starts each test with an open, empty table on a path where no file exists yet. The order of the
// members matters: store works on set, so set is built before it and destroyed after it.
class ProductDataSet : public testing::Test
{
protected:
    void SetUp() override { store.Open(dir.file("Produtos.xml")); }
    // The rows as the file, written without the lock: the table alone, no other station.
    void Save()
    {
        WriteCatalogueFile(dir.file("Produtos.xml"), set.Records());
        set.MarkUnchanged();
    }

    // Appends and posts one product.
    void Add(qint32 id, const QString& produto, double preco)
    {
        set.Append();
        set.SetAsInteger(F::Id, id);
        set.SetAsString(F::Produto, produto);
        set.SetAsFloat(F::Preco, preco);
        set.Post();
    }

    // Walks the table itself, so it leaves the last record current and would post a pending edit
    // on the way.
    QList<qint32> Ids()
    {
        QList<qint32> ids;
        for (set.First(); !set.Eof(); set.Next())
            ids.append(set.AsInteger(F::Id));
        return ids;
    }

    TempAppDir dir;
    TProductDataSet set;
    CatalogueStore store{set};
};

TEST_F(ProductDataSet, NewFileStartsEmptyAndCloseWritesTheFieldList)
{
    EXPECT_TRUE(set.Active());
    EXPECT_TRUE(set.IsEmpty());
    // Record numbers count from 0, and -1 means that there is no current record.
    EXPECT_EQ(set.RecNo(), -1);
    EXPECT_TRUE(set.Eof());
    EXPECT_FALSE(set.Changed());
    EXPECT_TRUE(set.IsNull(F::Id));
    EXPECT_EQ(set.AsString(F::Produto), "");
    set.Close();
    EXPECT_FALSE(set.Active());
    EXPECT_FALSE(QFile::exists(dir.file("Produtos.xml"))) << "a table writes no file";
    ProductCatalogue catalogue;
    catalogue.Open(dir.file("Produtos.xml"));
    catalogue.Close();
    EXPECT_TRUE(dir.read("Produtos.xml")
                    .endsWith(R"(<PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>)"));
}

TEST_F(ProductDataSet, AppendedRecordStartsWithCounterZeroAndGoesToTheEnd)
{
    Add(1, "Primeiro", 1);
    set.Append();
    EXPECT_EQ(set.DataState(), TProductDataSet::State::Insert);
    EXPECT_EQ(set.RecNo(), 1);
    EXPECT_TRUE(set.IsNull(F::Id));
    EXPECT_TRUE(set.IsNull(F::Produto));
    EXPECT_TRUE(set.IsNull(F::Preco));
    EXPECT_FALSE(set.IsNull(F::Contador));
    EXPECT_EQ(set.AsInteger(F::Contador), 0);
    set.SetAsInteger(F::Id, 2);
    set.Post();
    Add(3, "Terceiro", 3);
    EXPECT_EQ(Ids(), (QList<qint32>{1, 2, 3}));
    EXPECT_TRUE(set.Changed());
}

TEST_F(ProductDataSet, EditOnAnEmptyCatalogueInsertsARecord)
{
    set.Edit();
    EXPECT_EQ(set.DataState(), TProductDataSet::State::Insert);
    set.SetAsString(F::Produto, "Novo");
    set.Post();
    EXPECT_EQ(set.RecordCount(), 1);
    EXPECT_EQ(set.AsString(F::Produto), "Novo");
    EXPECT_EQ(set.AsInteger(F::Contador), 0);
}

TEST_F(ProductDataSet, EditWorksOnABufferUntilPost)
{
    Add(1, "Um", 1);
    Add(2, "Dois", 2);
    ASSERT_TRUE(set.Locate(1));
    set.Edit();
    set.SetAsFloat(F::Preco, 7.25);
    EXPECT_EQ(set.AsFloat(F::Preco), 7.25);
    EXPECT_EQ(set.Value(0, F::Preco).toDouble(), 1); // the grid sees the stored value
    set.Cancel();
    EXPECT_EQ(set.AsFloat(F::Preco), 1);

    set.Edit();
    set.SetAsFloat(F::Preco, 7.25);
    set.Post();
    EXPECT_EQ(set.Value(0, F::Preco).toDouble(), 7.25);
    EXPECT_EQ(set.RecordCount(), 2);
}

TEST_F(ProductDataSet, SettingAFieldOutsideEditStateRaises)
{
    Add(1, "Um", 1);
    try {
        set.SetAsInteger(F::Contador, 5);
        FAIL();
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "O cadastro de produtos não está em edição nem em inclusão");
    }
    EXPECT_THROW(set.SetNull(F::Id), AppError);
    EXPECT_EQ(set.AsInteger(F::Contador), 0);
}

TEST_F(ProductDataSet, LocateFindsTheFirstMatchOrLeavesTheCurrentRecord)
{
    Add(5, "A", 1);
    Add(6, "B", 1);
    Add(5, "C", 1);
    set.SetRecNo(1);
    EXPECT_FALSE(set.Locate(99));
    EXPECT_EQ(set.RecNo(), 1);
    EXPECT_TRUE(set.Locate(5));
    EXPECT_EQ(set.RecNo(), 0);
    EXPECT_EQ(set.AsString(F::Produto), "A");
    // The second argument is a row to leave out, so that a product does not clash with itself: 5
    // is also on row 2, 6 is only on row 1, and -1 leaves out no row.
    EXPECT_TRUE(set.IdTaken(5, 0));
    EXPECT_FALSE(set.IdTaken(6, 1));
    EXPECT_FALSE(set.IdTaken(0, -1));
}

TEST_F(ProductDataSet, DeleteRemovesTheCurrentRecordAndMovesToTheNext)
{
    Add(1, "A", 1);
    Add(2, "B", 1);
    Add(3, "C", 1);
    set.SetRecNo(1);
    set.Delete();
    // The number stays while the rows close up: the old row 2 is now row 1. When the last row
    // goes, the number falls back to 0, and to -1 once nothing is left.
    EXPECT_EQ(set.RecNo(), 1);
    EXPECT_EQ(set.AsInteger(F::Id), 3);
    set.Delete();
    EXPECT_EQ(set.RecNo(), 0);
    set.Delete();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set.RecNo(), -1);
    EXPECT_THROW(set.Delete(), AppError);
}

TEST_F(ProductDataSet, DeletingAnInsertedRecordOnlyCancelsIt)
{
    Add(1, "A", 1);
    // Clears the changed mark that Add set, so that the last check speaks for the append and the
    // delete alone.
    Save();
    set.Append();
    set.Delete();
    EXPECT_EQ(set.RecordCount(), 1);
    EXPECT_FALSE(set.Changed());
}

TEST_F(ProductDataSet, NavigationPostsAPendingEdit)
{
    Add(1, "A", 1);
    Add(2, "B", 1);
    set.First();
    set.Edit();
    set.SetAsInteger(F::Contador, 9);
    set.Next();
    EXPECT_EQ(set.DataState(), TProductDataSet::State::Browse);
    EXPECT_EQ(set.Value(0, F::Contador).toInt(), 9);
    // At the last row a further Next sets Eof but does not move, which is what ends a loop such as
    // the one in Ids.
    set.Next();
    EXPECT_TRUE(set.Eof());
    EXPECT_EQ(set.RecNo(), 1);
}

TEST_F(ProductDataSet, DescriptionIsStoredInTheCodePageCutAndTrimmed)
{
    struct Case
    {
        QString in;
        QString stored;
    };
    // Cutting comes before trimming: 48 letters, two blanks and a b make 51 characters, the cut to
    // 50 drops the b, and the two blanks then at the end go too. A character outside the code page
    // becomes one question mark, even when it takes two UTF-16 units. The literal with \x01 is
    // split because the b would otherwise be read as a further hex digit.
    const Case cases[] = {
        {QString(60, u'x'), QString(50, u'x')},
        {"Pão de queijo   ", "Pão de queijo"},
        {QString(48, u'a') + "  b", QString(48, u'a')},
        {"Chá 茶 \U0001F600!", "Chá ? ?!"},
        {"   ", ""},
        {"a\x01"
         "b",
         "a?b"},
    };
    for (const Case& c : cases) {
        set.Append();
        set.SetAsString(F::Produto, c.in);
        set.Post();
        EXPECT_EQ(set.AsString(F::Produto), c.stored) << c.in.toStdString();
        // A text with nothing left after trimming is stored as null.
        EXPECT_EQ(set.IsNull(F::Produto), c.stored.isEmpty());
    }
}

TEST_F(ProductDataSet, ConversionsBetweenFieldTypes)
{
    set.Append();
    set.SetAsString(F::Preco, "1.234,5"); // the user's notation
    EXPECT_EQ(set.AsFloat(F::Preco), 1234.5);
    // Given back without the thousands point and with two decimals. As currency the value is in
    // ten-thousandths: 1234.5 gives 12345000.
    EXPECT_EQ(set.AsString(F::Preco), "1234,50");
    EXPECT_EQ(set.AsCurrency(F::Preco), 12345000);
    set.SetAsFloat(F::Preco, 1.23456);
    EXPECT_EQ(set.AsCurrency(F::Preco), 12346);
    set.SetAsFloat(F::Preco, 2.5);
    EXPECT_EQ(set.AsInteger(F::Preco), 2); // half to even, like the platform
    set.SetAsFloat(F::Contador, 3.5);
    EXPECT_EQ(set.AsInteger(F::Contador), 4);
    set.SetAsString(F::Id, " 42 ");
    EXPECT_EQ(set.AsInteger(F::Id), 42);
    EXPECT_EQ(set.AsString(F::Id), "42");
    set.SetAsString(F::Id, "");
    EXPECT_TRUE(set.IsNull(F::Id));
    EXPECT_EQ(set.AsCurrency(F::Id), 0);

    EXPECT_THROW(set.SetAsString(F::Id, "12x"), AppError);
    // One above the largest 32-bit value; it is refused rather than wrapped to a negative number.
    EXPECT_THROW(set.SetAsInteger(F::Contador, qint64(1) << 31), AppError);
    EXPECT_THROW(set.SetAsFloat(F::Id, -3e9), AppError);
    EXPECT_THROW(set.SetAsFloat(F::Preco, std::numeric_limits<double>::quiet_NaN()), AppError);
    EXPECT_THROW(set.SetAsFloat(F::Preco, std::numeric_limits<double>::infinity()), AppError);
    EXPECT_THROW(set.SetAsString(F::Preco, "abc"), AppError);
    // None of the refused values has touched the buffer, which still holds the 2.5 set above.
    EXPECT_EQ(set.AsFloat(F::Preco), 2.5);
}

TEST_F(ProductDataSet, SignalsLetAGridFollow)
{
    QSignalSpy inserted(&set, &TProductDataSet::recordInserted);
    QSignalSpy changed(&set, &TProductDataSet::recordChanged);
    QSignalSpy removed(&set, &TProductDataSet::recordRemoved);
    QSignalSpy current(&set, &TProductDataSet::currentChanged);
    Add(1, "A", 1);
    Add(2, "B", 1);
    set.Append();
    set.Cancel();
    set.First();
    set.Delete();
    // Two products and the cancelled append make 3 insertions, the third on row 2. Post reports a
    // change, one for each product, while setting single fields reports none. Cancel removes row 2
    // and Delete row 0, after which the next product is current as row 0.
    EXPECT_EQ(inserted.size(), 3);
    EXPECT_EQ(inserted.at(2).at(0).toInt(), 2);
    EXPECT_EQ(changed.size(), 2);
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(removed.at(1).at(0).toInt(), 0);
    EXPECT_EQ(current.last().at(0).toInt(), 0);
}

TEST_F(ProductDataSet, AboutToSignalsComeBeforeTheRowsMove)
{
    // A view asks for the row count between the two signals of a change.
    QStringList log;
    // A Qt item model must announce rows before they move and confirm them afterwards, so the
    // count has to be the old one in the first signal and the new one in the second.
    QObject::connect(&set, &TProductDataSet::recordAboutToBeInserted,
                     [&](int row) { log << QString("+%1 of %2").arg(row).arg(set.RecordCount()); });
    QObject::connect(&set, &TProductDataSet::recordInserted, [&](int row) {
        log << QString("+%1 now %2").arg(row).arg(set.RecordCount());
    });
    QObject::connect(&set, &TProductDataSet::recordAboutToBeRemoved,
                     [&](int row) { log << QString("-%1 of %2").arg(row).arg(set.RecordCount()); });
    QObject::connect(&set, &TProductDataSet::recordRemoved, [&](int row) {
        log << QString("-%1 now %2").arg(row).arg(set.RecordCount());
    });
    set.Edit(); // inserts on an empty catalogue
    set.Post();
    set.Append();
    set.Cancel();
    set.Delete();
    EXPECT_EQ(log, (QStringList{"+0 of 0", "+0 now 1", "+1 of 1", "+1 now 2", "-1 of 2", "-1 now 1",
                                "-0 of 1", "-0 now 0"}));
}

TEST_F(ProductDataSet, SaveAndReopenKeepsEveryValue)
{
    Add(143015123, "Café \"forte\" & <b> \\ 'x'\tz", 5.5);
    set.Append();
    set.Post(); // a record of nulls but its counter
    Save();
    EXPECT_FALSE(set.Changed());
    const QVector<TProductRecord> before = set.Records();
    set.Close();

    TProductDataSet again;
    // The store is a temporary and gone after this statement; the rows stay in the table.
    CatalogueStore(again).Open(dir.file("Produtos.xml"));
    EXPECT_EQ(again.Records(), before);
    EXPECT_EQ(again.RecNo(), 0);
    EXPECT_FALSE(again.Changed());
}

TEST_F(ProductDataSet, CloseWithoutChangesLeavesTheFileByteForByte)
{
    set.Close();
    QFile history(QStringLiteral(DATASET_TEST_DATA "/history.xml"));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    // This file holds more than its four live rows, and a save would drop the rest. Equal bytes
    // after Close therefore mean that nothing was written.
    dir.write("Produtos.xml", history.readAll());
    const QByteArray original = dir.read("Produtos.xml");
    ProductCatalogue catalogue;
    catalogue.Open(dir.file("Produtos.xml"));
    // The same table serves across Close and Open, so this reference is used again after
    // reopening.
    TProductDataSet& data = catalogue.DataSet();
    EXPECT_EQ(data.RecordCount(), 4);
    data.Locate(300);
    data.Edit();
    data.SetAsInteger(F::Contador, 99);
    data.Cancel();
    catalogue.Close();
    EXPECT_EQ(dir.read("Produtos.xml"), original);

    catalogue.Open(dir.file("Produtos.xml"));
    data.Locate(300);
    catalogue.DeleteCurrent();
    catalogue.Close();
    catalogue.Open(dir.file("Produtos.xml"));
    EXPECT_EQ(data.RecordCount(), 3);
    EXPECT_FALSE(data.Locate(300));
}

TEST_F(ProductDataSet, UnreadableFileLeavesTheSetClosedAndTheFileUntouched)
{
    set.Close();
    const QByteArray bad = "<?xml version=\"1.0\"?><DATAPACKET><METADATA>";
    dir.write("Produtos.xml", bad);
    try {
        store.Open(dir.file("Produtos.xml"));
        FAIL();
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().contains(dir.file("Produtos.xml")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains("linha 1")) << error.message().toStdString();
    }
    EXPECT_FALSE(set.Active());
    EXPECT_THROW(set.Append(), AppError);
    set.Close();
    {
        TProductDataSet other;
        CatalogueStore otherStore(other);
        EXPECT_THROW(otherStore.Open(dir.file("Produtos.xml")), AppError);
        // A transaction needs a store that has opened. Here it raises, and the file keeps its
        // bytes.
        EXPECT_THROW(otherStore.Transaction([] {}), AppError);
    } // destroyed: also nothing written
    EXPECT_EQ(dir.read("Produtos.xml"), bad);
}

TEST_F(ProductDataSet, DestroyingAnOpenSetWritesNothing)
{
    {
        TProductDataSet other;
        CatalogueStore(other).Open(dir.file("Outro.xml"));
        other.Append();
        other.SetAsInteger(F::Id, 8);
        other.Post();
    }
    // Only a transaction of the store writes, under the lock that shares the file.
    EXPECT_FALSE(QFile::exists(dir.file("Outro.xml")));
}

TEST_F(ProductDataSet, AFileThatIsNoCatalogueIsRefusedAtOnceAndLeftAlone)
{
    set.Close();
    const QString path = dir.file("Produtos.xml");
    QFile::remove(path);
    const struct
    {
        const char* name;
        std::function<void()> make;
        const char* says;
    } cases[] = {
        // A FIFO would hang a plain open until a writer came.
        {"fifo", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "não é um arquivo comum"},
        {"directory", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, "não é um arquivo comum"},
        {"far too large",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(TProductPacketReader::MaxCatalogueBytes + 1)); // sparse
         },
         "grande demais"},
    };
    for (const auto& c : cases) {
        // The path must be free here, since neither mkfifo nor mkdir replaces what is there; hence
        // the removal before the loop and at its end. There, remove takes the file or the FIFO and
        // rmdir the folder, and the call that does not fit simply fails.
        c.make();
        try {
            store.Open(path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const AppError& error) {
            EXPECT_TRUE(error.message().contains(c.says)) << error.message().toStdString();
        }
        EXPECT_FALSE(set.Active()) << c.name;
        set.Close();
        const QFileInfo left(path);
        // A FIFO or a folder only has to be there still; the large file must also have a length
        // above 0.
        EXPECT_TRUE(left.exists() && (!left.isFile() || left.size() > 0))
            << c.name << " was touched";
        QFile::remove(path);
        QDir().rmdir(path);
    }
}

} // namespace
