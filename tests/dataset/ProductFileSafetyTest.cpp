#include "TempAppDir.h"
#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "dataset/CatalogueFile.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/TProductDataSet.h"
#include "dataset/TProductPacketReader.h"
#include "dataset/TProductPacketWriter.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTime>
#include <gtest/gtest.h>

namespace {

using F = ProductField;

// Enough products for the file to take several write chunks.
void Fill(TProductDataSet& set, int count)
{
    for (int i = 0; i < count; ++i) {
        set.Append();
        set.SetAsInteger(F::Id, i + 1);
        set.SetAsString(F::Produto,
                        QStringLiteral("Produto número %1 com \"aspas\" & <sinais>").arg(i));
        set.SetAsFloat(F::Preco, i * 0.25);
        set.Post();
    }
}

TEST(ProductFileSafety, AFailureAtAnyStepOfTheSaveKeepsTheOldFile)
{
    TempAppDir dir;
    const QString path = dir.file("Produtos.xml");
    {
        TProductDataSet old;
        old.Load({});
        Fill(old, 10);
        WriteCatalogueFile(path, old.Records());
    }
    const QByteArray original = dir.read("Produtos.xml");

    TProductDataSet set;
    set.Load(ReadCatalogueFile(path).records);
    Fill(set, 3000);
    const QByteArray expected = TProductPacketWriter::Write(set.Records());
    ASSERT_GT(expected.size(), 3 * 64 * 1024);

    // Open, one write per piece of some 64 KiB as the bytes are made, sync, rename.
    int writes = 0;
    // The hook is called for the steps of a write and makes one fail by returning true. This run
    // fails none and only counts, on another file, so that the one under test stays as it was.
    SetAtomicFaultHook([&](AtomicStep at) {
        writes += at == AtomicStep::Write;
        return false;
    });
    WriteCatalogueFile(dir.file("Contagem.xml"), set.Records());
    SetAtomicFaultHook(nullptr);
    ASSERT_GE(writes, 3);
    QStringList failures{"Não foi possível abrir"};
    for (int i = 0; i < writes; ++i)
        failures.append("Não foi possível gravar");
    // With 3 writes the list has 6 messages: opening, three times writing, syncing, replacing.
    failures << "no disco"
             << "Não foi possível substituir";
    int failAt = 1;
    // Round n fails the nth step. Once n is past the last of them nothing fails, the save goes
    // through and the loop ends, so failAt stops one above the number of messages. SyncFolder is
    // passed over and not counted.
    for (;; ++failAt) {
        int step = 0;
        SetAtomicFaultHook(
            [&](AtomicStep at) { return at != AtomicStep::SyncFolder && ++step == failAt; });
        QString error;
        try {
            WriteCatalogueFile(path, set.Records());
            set.MarkUnchanged();
        } catch (const AppError& e) {
            error = e.message();
        }
        SetAtomicFaultHook(nullptr);
        if (error.isEmpty())
            break;
        ASSERT_LE(failAt, failures.size());
        EXPECT_TRUE(error.contains(failures[failAt - 1]) && error.contains("falha simulada"))
            << failAt << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_EQ(dir.read("Produtos.xml"), original) << "failing step " << failAt;
        EXPECT_TRUE(set.Changed());
        // A working file left behind with Produtos in its name would show up here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter("Produtos"),
                  QStringList{"Produtos.xml"});
    }
    EXPECT_EQ(failAt, failures.size() + 1);
    EXPECT_FALSE(set.Changed());
    EXPECT_EQ(dir.read("Produtos.xml"), expected);
}

TEST(ProductFileSafety, AChangeThatCannotBeWrittenIsUndoneAndCanBeMadeAgain)
{
    TempAppDir dir;
    ProductCatalogue catalogue;
    catalogue.Open(dir.file("missing-dir/Produtos.xml"));
    // Opening a path in a missing folder succeeds. The folder is first needed when a product is
    // saved, and the row added for that product is then taken back.
    EXPECT_THROW(catalogue.SaveProduct(QStringLiteral("Caldo de Cana"), 5, QTime(9, 0)), AppError);
    EXPECT_TRUE(catalogue.DataSet().Active());
    EXPECT_EQ(catalogue.DataSet().RecordCount(), 0);
    QDir(dir.path()).mkdir("missing-dir");
    catalogue.SaveProduct(QStringLiteral("Caldo de Cana"), 5, QTime(9, 0));
    catalogue.Close();
    EXPECT_FALSE(catalogue.DataSet().Active());
    EXPECT_TRUE(dir.read("missing-dir/Produtos.xml").contains("Caldo de Cana"));
}

TEST(ProductFileSafety, KilledWhileSavingLeavesTheOldOrTheNewCatalogue)
{
    TempAppDir dir;
    const QString path = dir.file("Produtos.xml");
    QByteArray without, with;
    {
        TProductDataSet set;
        set.Load({});
        Fill(set, 2000);
        WriteCatalogueFile(path, set.Records());
        // The two contents allowed later are made in memory: the catalogue as saved, and the same
        // with one more product.
        without = TProductPacketWriter::Write(set.Records());
        set.Append();
        set.SetAsInteger(F::Id, 777);
        set.SetAsString(F::Produto, QStringLiteral("Produto extra"));
        set.Post();
        with = TProductPacketWriter::Write(set.Records());
        set.Delete();
    }
    ASSERT_EQ(dir.read("Produtos.xml"), without);

    int sawWith = 0;
    for (int round = 0; round < 25; ++round) {
        dir.write("Produtos.xml", without);
        QProcess child;
        child.start(QStringLiteral(DATASET_SAVE_LOOP), {path});
        ASSERT_TRUE(child.waitForReadyRead(10000)) << "the helper did not start";
        // A random wait of 1 to 59 ms, since the upper bound is exclusive, lets the kill fall at
        // different points of the helper's work. SIGKILL cannot be caught, so the helper gets no
        // chance to tidy up.
        QThread::msleep(QRandomGenerator::global()->bounded(1, 60));
        child.kill(); // SIGKILL
        child.waitForFinished();

        const QByteArray bytes = dir.read("Produtos.xml");
        EXPECT_NO_THROW(TProductPacketReader::Read(bytes, path)) << "round " << round;
        EXPECT_TRUE(bytes == without || bytes == with)
            << "round " << round << ": " << bytes.size() << " bytes, expected " << without.size()
            << " or " << with.size() << "; "
            << QDir(dir.path()).entryList().join(' ').toStdString();
        sawWith += bytes == with;
    }
    // Recorded, not checked: how many rounds saw the new catalogue depends on timing.
    RecordProperty("saw_new_catalogue", sawWith);
}

} // namespace

// The start reads the catalogue ahead while the windows are made: the read that asks for it
// then gives what the file held, and raises what reading it raised, only for that file.
TEST(ProductFileSafety, ACatalogueReadAheadIsWhatTheNextReadOfItGives)
{
    TempAppDir dir;
    const QString path = dir.file("Produtos.xml");
    const QString other = dir.file("Outro.xml");
    {
        TProductDataSet set;
        set.Load({});
        Fill(set, 5);
        WriteCatalogueFile(path, set.Records());
        Fill(set, 2);
        WriteCatalogueFile(other, set.Records());
    }
    const CatalogueFile direct = ReadCatalogueFile(path);

    ReadCatalogueFileAhead(path);
    EXPECT_EQ(ReadCatalogueFile(other).records.size(), 7) << "another file is read itself";
    const CatalogueFile ahead = ReadCatalogueFile(path);
    EXPECT_EQ(ahead.records, direct.records);
    EXPECT_TRUE(ahead.stamp == direct.stamp);

    dir.write("Produtos.xml", "<DATAPACKET><ROWDATA><ROW Id=\"1\"></DATAPACKET>");
    ReadCatalogueFileAhead(path);
    EXPECT_THROW(ReadCatalogueFile(path), AppError) << "the read ahead's error, raised here";
    EXPECT_THROW(ReadCatalogueFile(path), AppError) << "and by a read of its own after it";
}
