// Generates a catalogue of 100,000 products in a child process, then loads it here and
// reports this process's peak resident memory.
#include "CatalogueGenerator.h"
#include "dataset/CatalogueFile.h"
#include "dataset/TProductDataSet.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// Linux gives ru_maxrss in KiB. It is a high-water mark over the process's life and does not fall,
// so memory already freed still counts.
long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The child runs this same program with --generate; done in the parent, generation could raise
    // the mark before the load is measured.
    if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) {
        WriteGeneratedCatalogue(QString::fromLocal8Bit(argv[2]), 100000);
        return 0;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Produtos.xml"));
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {"--generate", path}) != 0)
        return 1;

    const long before = PeakKiB();
    TProductDataSet set;
    set.Load(ReadCatalogueFile(path).records);
    const long after = PeakKiB();
    std::printf("loaded %d products: peak resident memory %.1f MB (%.1f MB before loading); "
                "target under 80 MB: %s\n",
                set.RecordCount(), after / 1024.0, before / 1024.0,
                after < 80 * 1024 ? "met" : "MISSED");
    // The limit of 81,920 KiB applies to the whole process's peak, not to the growth since before,
    // and the exit status is 1 when it is missed.
    return after < 80 * 1024 ? 0 : 1;
}
