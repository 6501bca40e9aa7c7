#include "TempAppDir.h"
#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "dataset/TProductDataSet.h"
#include "dataset/TProductPacketReader.h"
#include "dataset/TProductPacketWriter.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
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
        old.Open(path);
        Fill(old, 10);
        old.Close();
    }
    const QByteArray original = dir.read("Produtos.xml");

    TProductDataSet set;
    set.Open(path);
    Fill(set, 3000);
    const QByteArray expected = TProductPacketWriter::Write(set.Records());
    ASSERT_GT(expected.size(), 3 * 64 * 1024);

    // Open, one write per 64 KiB chunk, sync, rename.
    QStringList failures{"Não foi possível abrir"};
    for (qsizetype written = 0; written < expected.size(); written += 64 * 1024)
        failures.append("Não foi possível gravar");
    failures << "no disco"
             << "Não foi possível substituir";
    int failAt = 1;
    for (;; ++failAt) {
        int step = 0;
        SetAtomicFaultHook([&](AtomicStep) { return ++step == failAt; });
        QString error;
        try {
            set.SaveToFile();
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
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter("Produtos"),
                  QStringList{"Produtos.xml"});
    }
    EXPECT_EQ(failAt, failures.size() + 1);
    EXPECT_FALSE(set.Changed());
    EXPECT_EQ(dir.read("Produtos.xml"), expected);
}

TEST(ProductFileSafety, CloseThatCannotWriteKeepsTheSetOpen)
{
    TempAppDir dir;
    TProductDataSet set;
    set.Open(dir.file("missing-dir/Produtos.xml"));
    Fill(set, 1);
    EXPECT_THROW(set.Close(), AppError);
    EXPECT_TRUE(set.Active());
    EXPECT_EQ(set.RecordCount(), 1);
    QDir(dir.path()).mkdir("missing-dir");
    set.Close();
    EXPECT_FALSE(set.Active());
    EXPECT_TRUE(QFile::exists(dir.file("missing-dir/Produtos.xml")));
}

TEST(ProductFileSafety, KilledWhileSavingLeavesTheOldOrTheNewCatalogue)
{
    TempAppDir dir;
    const QString path = dir.file("Produtos.xml");
    QByteArray without, with;
    {
        TProductDataSet set;
        set.Open(path);
        Fill(set, 2000);
        set.SaveToFile();
        without = TProductPacketWriter::Write(set.Records());
        set.Append();
        set.SetAsInteger(F::Id, 777);
        set.SetAsString(F::Produto, QStringLiteral("Produto extra"));
        set.Post();
        with = TProductPacketWriter::Write(set.Records());
        set.Delete();
        set.SaveToFile();
    }
    ASSERT_EQ(dir.read("Produtos.xml"), without);

    int sawWith = 0;
    for (int round = 0; round < 25; ++round) {
        dir.write("Produtos.xml", without);
        QProcess child;
        child.start(QStringLiteral(DATASET_SAVE_LOOP), {path});
        ASSERT_TRUE(child.waitForReadyRead(10000)) << "the helper did not start";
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
    RecordProperty("saw_new_catalogue", sawWith);
}

} // namespace
