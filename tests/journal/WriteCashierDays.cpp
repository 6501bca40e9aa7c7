#include "CashierDays.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// Writes the two cashier days into a new folder, for a spreadsheet to open:
// journal_cashier_days FOLDER CATALOGUE (tests/data/e2e/Produtos.xml).
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: journal_cashier_days FOLDER CATALOGUE\n");
        return 2;
    }
    const QString folder = args[1] + u'/';
    if (!QFile::copy(args[2], folder + QStringLiteral("Produtos.xml"))) {
        std::fprintf(stderr, "cannot copy the catalogue into %s\n", qPrintable(folder));
        return 1;
    }
    WriteCashierDays(folder);
    std::printf("%s\n", qPrintable(CashierDaysJournal(folder)));
    return 0;
}
