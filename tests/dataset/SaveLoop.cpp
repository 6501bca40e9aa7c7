// Saves the catalogue given as its argument over and over, adding one product and taking
// it away again, until it is killed.
#include "dataset/CatalogueFile.h"
#include "dataset/TProductDataSet.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    TProductDataSet set;
    set.Load(ReadCatalogueFile(path).records);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        set.Append();
        set.SetAsInteger(ProductField::Id, 777);
        set.SetAsString(ProductField::Produto, QStringLiteral("Produto extra"));
        set.Post();
        WriteCatalogueFile(path, set.Records());
        set.Delete();
        WriteCatalogueFile(path, set.Records());
    }
}
