// One cashier station reduced to its catalogue: the program's own catalogue code run as a
// process of its own, so that tests can put several on one folder at once.
//
//   catalogue_station FILE mixed ID COUNT PREFIX
//       COUNT times: reserve one voucher number of the product with Id ID and print it
//       on a line "N <number>", then add a product "<PREFIX> <i>" and print "P <id>".
//   catalogue_station FILE retry ID COUNT PREFIX
//       as mixed, but a refused change is tried again, as an operator would.
//   catalogue_station FILE hold
//       takes the catalogue lock, prints "held" and keeps it until killed.
#include "common/AppError.h"
#include "dataset/CatalogueLock.h"
#include "dataset/ProductCatalogue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTime>
#include <cstdio>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    return 1;
}

int g_refused = 0;

template <typename Change> auto Attempt(bool retry, Change change)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return change();
        } catch (const AppError& error) {
            if (!retry || attempt == 5000)
                throw;
            ++g_refused;
            QThread::msleep(2);
        }
    }
}

int Mixed(const QString& file, qint32 id, int count, const QString& prefix, bool retry)
{
    ProductCatalogue catalogue;
    catalogue.Open(file);
    for (int i = 1; i <= count; ++i) {
        const ProductCatalogue::Reservation numbers = Attempt(retry, [&] {
            const ProductCatalogue::RowRef product{catalogue.DataSet().FindId(id), true, id};
            return catalogue.Reserve(product, 1);
        });
        std::printf("N %lld\n", static_cast<long long>(numbers.first));
        catalogue.ForgetLoaded();
        const qint32 added = Attempt(retry, [&] {
            return catalogue.SaveProduct(QStringLiteral("%1 %2").arg(prefix).arg(i), 1.5,
                                         QTime::currentTime());
        });
        std::printf("P %d\n", added);
        std::fflush(stdout);
    }
    catalogue.Close();
    std::fprintf(stderr, "%d changes refused\n", g_refused);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 6 && (args[2] == "mixed" || args[2] == "retry"))
            return Mixed(args[1], args[3].toInt(), args[4].toInt(), args[5], args[2] == "retry");
        if (args.size() == 3 && args[2] == "hold") {
            const CatalogueLock lock(args[1]);
            std::printf("held\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(60);
        }
    } catch (const AppError& error) {
        return Fail(error.message());
    }
    return Fail(
        QStringLiteral("usage: catalogue_station FILE (mixed|retry ID COUNT PREFIX | hold)"));
}
