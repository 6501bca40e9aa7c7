#include "CatalogueGenerator.h"

#include "dataset/CatalogueFile.h"
#include "dataset/TProductDataSet.h"

#include <QFile>
#include <QStringList>

void WriteGeneratedCatalogue(const QString& path, int count, GeneratedCounters counters)
{
    const QStringList names = {
        QStringLiteral("Pão de queijo"),     QStringLiteral("Café \"expresso\""),
        QStringLiteral("Coxinha & guaraná"), QStringLiteral("Açaí <500ml>"),
        QStringLiteral("Pastel d'água"),     QStringLiteral("Misto quente\\duplo")};
    QFile::remove(path);
    TProductDataSet set;
    set.Load({});
    for (int i = 0; i < count; ++i) {
        set.Append();
        set.SetAsInteger(ProductField::Id, 100000000 + i);
        set.SetAsString(ProductField::Produto,
                        QStringLiteral("%1 nº %2 – ção").arg(names[i % names.size()]).arg(i));
        set.SetAsFloat(ProductField::Preco, (i % 5000) * 0.05 + 0.1);
        set.SetAsInteger(ProductField::Contador, counters == GeneratedCounters::Zero ? 0 : i % 977);
        set.Post();
    }
    WriteCatalogueFile(path, set.Records());
}
