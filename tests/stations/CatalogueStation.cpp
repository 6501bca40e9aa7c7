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
//   catalogue_station FILE cashier COMPUTER ROUNDS SEED DEADPORT
//       the computer COMPUTER, whose settings file beside FILE names its printer, does ROUNDS
//       of a cashier's operations, drawn from SEED: mostly an issue of one to four vouchers
//       of a product, some with the destination dialog cancelled, some while the printer is
//       unplugged (its port pointed at DEADPORT, where nothing listens), and now and then a
//       counter reset or a close of the day. Each issue prints a line
//       "I ID FIRST QUANTITY PRINTED CANCELLED FAILED"; a reset prints "Z", a close "C".
//   catalogue_station FILE issue COMPUTER ID QUANTITY
//       one issue of the product with Id ID printed to the computer's printer, then its
//       "I" line.
//   catalogue_station FILE sell COMPUTER ID QUANTITY ID QUANTITY
//       one sale of the two products, paid in cash, its vouchers printed to the computer's
//       printer, then its line "S NUMBER PRINTED", PRINTED the vouchers on paper.
//   catalogue_station FILE handin COUNTER CODES ORDER
//       the counter COUNTER hands in every code of the file CODES (one a line), first to
//       last or, with ORDER "backward", last to first, once a file FILE.go exists; prints
//       "<verdict> <code>" for each, the verdict's number as HandInAnswer gives it.
#include "WaitFor.h"
#include "app/CashierOperations.h"
#include "app/VoucherIssue.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "dataset/CatalogueLock.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/VoucherHandIn.h"
#include "print/PrnConfig.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <random>
#include <unistd.h>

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
            // Told at once, so that a hand in the folder sees the station was turned away.
            std::printf("R\n");
            std::fflush(stdout);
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
        std::printf("N %lld\n", static_cast<long long>(numbers.vouchers.first));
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

// The computer's own settings file, beside the shared catalogue, names its printer.
void BecomeComputer(const QString& file, const QString& computer)
{
    SetAppPathOverride(QFileInfo(file).absolutePath());
    SetComputerNameOverride(computer);
}

void Report(const IssueOutcome& outcome, bool cancelled)
{
    std::printf("I %d %lld %d %d %d %d\n", outcome.vouchers.product.id,
                static_cast<long long>(outcome.vouchers.first), outcome.vouchers.count,
                outcome.printed, cancelled ? 1 : 0, outcome.error ? 1 : 0);
    if (outcome.error)
        std::fprintf(stderr, "%s\n", qUtf8Printable(outcome.error->message()));
    std::fflush(stdout);
}

int Cashier(const QString& file, const QString& computer, int rounds, unsigned seed, int deadPort)
{
    BecomeComputer(file, computer);
    // On a loaded test machine three stations' disk flushes can queue past the operator's
    // wait; what is tested here is what they write, not how fast.
    CatalogueLock::SetWaitLimit(std::chrono::seconds(60));
    const QString printer = ConfigRead(QStringLiteral("DispositivoCOM1"));
    const QString unplugged = QStringLiteral("tcp://127.0.0.1:%1").arg(deadPort);
    std::mt19937 draw(seed);
    ProductCatalogue catalogue;
    catalogue.Open(file);
    for (int round = 0; round < rounds; ++round) {
        const unsigned roll = draw() % 20;
        if (roll == 0) {
            catalogue.ResetCounters();
            std::printf("Z\n");
        } else if (roll == 1) {
            catalogue.CloseDay();
            std::printf("C\n");
        } else {
            const ProductCatalogue::RowRef product = catalogue.DataSet().RefAt(
                int(draw() % unsigned(catalogue.DataSet().RecordCount())));
            const qint32 quantity = qint32(1 + draw() % 4);
            const bool cancelled = roll <= 3;
            const bool unplug = roll == 4;
            if (unplug)
                SetConfigStr(QStringLiteral("DispositivoCOM1"), unplugged);
            const IssueOutcome outcome =
                IssueProductVouchers(catalogue, product, quantity, !cancelled,
                                     {QStringLiteral("Lanchonete Estação"), false, {}});
            if (unplug)
                SetConfigStr(QStringLiteral("DispositivoCOM1"), printer);
            Report(outcome, cancelled);
        }
        std::fflush(stdout);
    }
    catalogue.Close();
    return 0;
}

int IssueOnce(const QString& file, const QString& computer, qint32 id, qint32 quantity)
{
    BecomeComputer(file, computer);
    ProductCatalogue catalogue;
    catalogue.Open(file);
    const ProductCatalogue::RowRef product{catalogue.DataSet().FindId(id), true, id};
    Report(IssueProductVouchers(catalogue, product, quantity, true,
                                {QStringLiteral("Lanchonete Estação"), false, {}}),
           false);
    return 0;
}

int SellOnce(const QString& file, const QString& computer, const QStringList& lines)
{
    BecomeComputer(file, computer);
    ProductCatalogue catalogue;
    catalogue.Open(file);
    SaleItems items;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const qint32 id = lines[i].toInt();
        const TProductDataSet& data = catalogue.DataSet();
        const int row = data.FindId(id);
        items.Add(id, data.Value(row, ProductField::Produto).toString(),
                  TProductDataSet::ToCurrency(data.Value(row, ProductField::Preco).toDouble()),
                  lines[i + 1].toInt());
    }
    SaleOrder order{items,
                    SalePayment(items.Total()),
                    LoadPrnConfig(),
                    {QStringLiteral("Lanchonete Estação"), false, {}}};
    CashierOperations operations(
        catalogue, QFileInfo(file).absolutePath(),
        [](const TPrnDialogoResult&, const PrintWork&) { return VoucherRunner(RunVouchersHere); });
    const SaleReport report =
        operations.Sell(order, [](const QString&) { return PaperAnswer::Later; });
    int printed = 0;
    for (const SaleItemOutcome& item : report.items)
        printed += item.outcome.printed;
    std::printf("S %lld %d\n", static_cast<long long>(report.number), printed);
    if (report.error)
        std::fprintf(stderr, "%s\n", qUtf8Printable(report.error->message()));
    std::fflush(stdout);
    return 0;
}

int HandInAll(const QString& file, const QString& counter, const QString& codesFile, bool backward)
{
    QFile codes(codesFile);
    if (!codes.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("no codes in ") + codesFile);
    QList<QByteArray> lines = codes.readAll().split('\n');
    lines.removeAll(QByteArray());
    if (backward)
        std::reverse(lines.begin(), lines.end());
    VoucherHandIn handIn(file);
    // Both counters start together, their journal already read.
    handIn.Prepare(QDateTime::currentDateTime());
    if (!WaitForFile(file + QStringLiteral(".go"), std::chrono::minutes(2)))
        return Fail(QStringLiteral("never told to go"));
    for (const QByteArray& code : std::as_const(lines)) {
        const HandInAnswer answer = Attempt(true, [&] {
            return handIn.HandIn(QString::fromLatin1(code), QDateTime::currentDateTime(), counter);
        });
        std::printf("%d %s\n", int(answer.verdict), code.constData());
    }
    std::fflush(stdout);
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
        if (args.size() == 7 && args[2] == "cashier")
            return Cashier(args[1], args[3], args[4].toInt(), args[5].toUInt(), args[6].toInt());
        if (args.size() == 6 && args[2] == "issue")
            return IssueOnce(args[1], args[3], args[4].toInt(), args[5].toInt());
        if (args.size() == 8 && args[2] == "sell")
            return SellOnce(args[1], args[3], args.mid(4));
        if (args.size() == 6 && args[2] == "handin")
            return HandInAll(args[1], args[3], args[4], args[5] == "backward");
        if (args.size() == 3 && args[2] == "hold") {
            const CatalogueLock lock(args[1]);
            std::printf("held\n");
            std::fflush(stdout);
            for (;;)
                pause(); // until killed
        }
    } catch (const AppError& error) {
        return Fail(error.message());
    }
    return Fail(
        QStringLiteral("usage: catalogue_station FILE (mixed|retry ID COUNT PREFIX | hold | "
                       "cashier COMPUTER ROUNDS SEED DEADPORT | issue COMPUTER ID QUANTITY | "
                       "sell COMPUTER ID QUANTITY ID QUANTITY | handin COUNTER CODES ORDER)"));
}
