#include "OperationHelpers.h"
#include "StatusPrinter.h"
#include "TempAppDir.h"
#include "app/CashierDocuments.h"
#include "app/CashierOperations.h"
#include "common/AppError.h"
#include "common/Clock.h"
#include "common/CodePage.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/VoucherHandIn.h"
#include "journal/Journal.h"
#include "print/TDocumentLine.h"
#include "print/TStatusRequests.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

constexpr qint64 Real = 10000;

// A station selling through the operation alone, with no window: its prints run here, and
// beforePrint(title, n) runs before the n-th print of the test (vouchers, the drawer, the
// receipt), where a test changes the world. A pastel costs 5,00 and a sugar-cane juice 7,00.
class SaleOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
        TStatusRequests::SetWaits(-1, 300);
    }
    void TearDown() override { SetFixedClock(QDateTime()); }

    void Open(const StatusPrinter& printer)
    {
        dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nDispositivoCOM1=" +
                                     printer.address().toLatin1() + "\r\n");
        catalogue.Open(dir.file("Produtos.xml"));
        pastel = Save(QStringLiteral("Pastel"), 5.0, QTime(9, 0));
        caldo = Save(QStringLiteral("Caldo de cana"), 7.0, QTime(9, 1));
    }
    qint32 Save(const QString& produto, double price, QTime at)
    {
        catalogue.ForgetLoaded();
        const qint32 id = catalogue.SaveProduct(produto, price, at);
        catalogue.ForgetLoaded();
        return id;
    }
    // Two pastéis and a juice, 17,00, paid as amounts say (cash handed over, PIX).
    SaleOrder Order(qint64 cash, qint64 pix = 0) const
    {
        SaleItems items;
        items.Add(pastel, QStringLiteral("Pastel"), 5 * Real, 2);
        items.Add(caldo, QStringLiteral("Caldo de cana"), 7 * Real, 1);
        SaleOrder order{items, SalePayment(items.Total()), std::nullopt, {}};
        order.payment.SetAmount(PaymentMethod::Pix, pix);
        order.payment.SetAmount(PaymentMethod::Dinheiro, cash);
        order.destination = Com1();
        order.look.empresa = QStringLiteral("Lanchonete Estação");
        return order;
    }
    SaleReport Sell(const SaleOrder& order)
    {
        return operations.Sell(order, [this](const QString& question) {
            asked << question;
            return PaperAnswer::Later;
        });
    }
    qint64 Counter(qint32 id) const
    {
        const TProductDataSet& data = catalogue.DataSet();
        return data.Value(data.FindId(id), ProductField::Contador).toLongLong();
    }
    QVector<JournalEvent> Journal() const
    {
        return Journal::Read(catalogue.JournalFile(ClockNow()));
    }

    TempAppDir dir;
    ProductCatalogue catalogue;
    qint32 pastel = 0;
    qint32 caldo = 0;
    int prints = 0;
    QStringList titles; // of each run of prints
    std::function<void(const QString& title, int print)> beforePrint = [](const QString&, int) {};
    CashierOperations operations{
        catalogue, dir.path(), [this](const TPrnDialogoResult&, const PrintWork& work) {
            titles << work.title;
            return [this, work](int count, const std::function<void(int)>& printOne) {
                return RunVouchersHere(count, [this, work, &printOne](int position) {
                    beforePrint(work.title, ++prints);
                    printOne(position);
                });
            };
        }};
    QStringList asked;
};

// The numbers of every item and the sale with its money are one transaction of the journal:
// the sale's line and its items' reservations side by side, before any voucher prints; a
// sale's number runs on from the last one, in this run and the next.
TEST_F(SaleOperationTest, TheSaleAndItsItemsNumbersAreOneTransaction)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    qsizetype linesBefore = 0;
    beforePrint = [&](const QString&, int print) {
        if (print == 1)
            linesBefore = Journal().size();
    };
    const SaleReport report = Sell(Order(20 * Real));
    ASSERT_FALSE(report.error) << report.error->message().toStdString();
    EXPECT_EQ(report.number, 1);

    const QVector<JournalEvent> events = Journal();
    qsizetype at = 0;
    while (at < events.size() && events[at].kind != JournalKind::Venda)
        ++at;
    ASSERT_LT(at + 2, events.size());
    EXPECT_EQ(linesBefore, at + 3) << "the sale's lines are all there before its first voucher";
    const JournalEvent& sale = events[at];
    EXPECT_EQ(sale.sale, 1);
    EXPECT_EQ(sale.count, 3);
    EXPECT_EQ(sale.paid, (JournalEvent::Payment{17 * Real, 0, 0, 0, 20 * Real, 3 * Real}));
    EXPECT_EQ(sale.detail, QStringLiteral("2 x Pastel, 1 x Caldo de cana"));
    for (int i = 1; i <= 2; ++i) {
        const JournalEvent& item = events[at + i];
        EXPECT_EQ(item.kind, JournalKind::Reserva);
        EXPECT_EQ(item.sale, 1);
        EXPECT_EQ(item.sequence, sale.sequence + i);
        EXPECT_EQ(item.when, sale.when);
    }
    EXPECT_EQ(events[at + 1].product.id, pastel);
    EXPECT_EQ(events[at + 1].count, 2);
    EXPECT_EQ(events[at + 2].product.id, caldo);
    // What printed is each item's, in the sale, as an issue's would be.
    for (qsizetype i = at + 3; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, JournalKind::Impresso);
        EXPECT_EQ(events[i].sale, 1);
        EXPECT_EQ(events[i].standing, JournalEvent::Standing::Good) << events[i].why.toStdString();
    }
    EXPECT_EQ(Sell(Order(17 * Real)).number, 2);
    catalogue.Close();
    ProductCatalogue nextRun;
    nextRun.Open(dir.file("Produtos.xml"));
    CashierOperations next(nextRun, dir.path(), [](const TPrnDialogoResult&, const PrintWork&) {
        return VoucherRunner(RunVouchersHere);
    });
    SaleOrder order = Order(17 * Real);
    order.destination.reset();
    EXPECT_EQ(next.Sell(order, {}).number, 3);
}

// A price another station changed since the item was added: the sale is refused whole, and
// neither a number nor the money is taken.
TEST_F(SaleOperationTest, ASaleRefusedTakesNothing)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    ProductCatalogue other;
    other.Open(dir.file("Produtos.xml"));
    other.DataSet().SetRecNo(other.DataSet().FindId(caldo));
    other.LoadCurrent();
    const qint32 newId = other.SaveProduct(QStringLiteral("Caldo de cana"), 8.0, QTime(11, 0));
    caldo = newId;
    const qsizetype lines = Journal().size();
    SaleOrder order = Order(20 * Real);
    EXPECT_THROW(Sell(order), AppError);
    // Nor is a payment short of the total, whatever let it through.
    EXPECT_THROW(Sell(Order(16 * Real)), AppError);
    catalogue.Synchronize();
    EXPECT_EQ(Counter(pastel), 0);
    EXPECT_EQ(Counter(caldo), 0);
    EXPECT_EQ(Journal().size(), lines);
    EXPECT_TRUE(printer.waitForStreams(2, 300).size() <= 1) << "no voucher went out";
}

// Three vouchers and the receipt on a receipt printer, each a print of its own after the
// printer was asked its state; the receipt names the items, the total, the cash and the change.
TEST_F(SaleOperationTest, ASaleOfThreeVouchersPrintsThemAndItsReceipt)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    SaleOrder order = Order(20 * Real);
    order.receipt = true;
    const SaleReport report = Sell(order);
    ASSERT_FALSE(report.error) << report.error->message().toStdString();
    ASSERT_EQ(report.items.size(), 2);
    EXPECT_EQ(report.items[0].outcome.printed, 2);
    EXPECT_EQ(report.items[1].outcome.printed, 1);
    const QList<QByteArray> streams = printer.waitForStreams(5, 5000);
    ASSERT_EQ(streams.size(), 5);
    EXPECT_EQ(VoucherNumbers(streams), (QStringList{"00001", "00002", "00001"}));
    EXPECT_TRUE(streams[1].contains("PASTEL") && streams[3].contains("CALDO DE CANA"));
    const QString receipt = CodePageToWide(WithoutStatusRequests(streams[4]), CP_IBM860);
    for (const char* part : {"COMPROVANTE DE VENDA", "VENDA Nº 000001", "2 x 5,00", "10,00",
                             "R$ 17,00", "DINHEIRO", "20,00", "TROCO", "3,00", "15/12/2026"})
        EXPECT_TRUE(receipt.contains(QString::fromUtf8(part))) << part << "\n"
                                                               << receipt.toStdString();
    EXPECT_FALSE(receipt.contains(QStringLiteral("PIX")));
    EXPECT_EQ(titles,
              (QStringList{"Imprimindo Fichas", "Imprimindo Fichas", "Imprimindo Comprovante"}));
    EXPECT_EQ(Counter(pastel), 2);
    EXPECT_EQ(Counter(caldo), 1);
    ASSERT_TRUE(operations.LastVoucher());
    EXPECT_EQ(operations.LastVoucher()->series.product.id, caldo);
    EXPECT_EQ(operations.LastVoucher()->series.sale, 1);
}

// With the shop's key, a sale's vouchers carry codes as an issue's do, taken in the sale's
// transaction; the counter takes each once.
TEST_F(SaleOperationTest, ASalesVouchersCarryCodesTheCounterTakesOnce)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    WriteSetting(SettingsKeys::CodigoFicha, true);
    ASSERT_FALSE(Sell(Order(20 * Real)).error);
    const QList<QByteArray> streams = printer.waitForStreams(4, 5000);
    const CashierPeriod period = operations.OpenPeriod();
    ASSERT_EQ(period.printed.size(), 3);
    VoucherHandIn counter(dir.file("Produtos.xml"));
    for (int i = 0; i < 3; ++i) {
        const PrintedVoucher& voucher = period.printed[i];
        EXPECT_EQ(voucher.series.sale, 1);
        const VoucherCode code = VoucherCodeOf(catalogue.CodeKey(), voucher);
        EXPECT_TRUE(streams.value(1 + i).contains(code.Grouped().toLatin1())) << i;
        EXPECT_EQ(counter.HandIn(code.Digits(), ClockNow(), QStringLiteral("BALCAO")).verdict,
                  HandInAnswer::Verdict::Valid);
        EXPECT_EQ(counter.HandIn(code.Digits(), ClockNow(), QStringLiteral("BALCAO")).verdict,
                  HandInAnswer::Verdict::AlreadyReceived);
    }
}

// 7,00 in PIX and 10,00 in cash, and a pastel issued outside the sale: the report's methods,
// per station and in all, add up to its total.
TEST_F(SaleOperationTest, ASplitPaymentIsOnTheReportsMethods)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    ASSERT_FALSE(Sell(Order(10 * Real, 7 * Real)).error);
    const IssueReport outside =
        operations.Issue({{catalogue.DataSet().FindId(pastel), true, pastel}, 1, Com1(), {}}, {});
    ASSERT_FALSE(outside.error);

    const CashierPeriod period = operations.OpenPeriod();
    EXPECT_EQ(period.amount, 22 * Real);
    ASSERT_EQ(period.payments.size(), 1);
    const PeriodPayments& money = period.payments[0];
    EXPECT_EQ(money.paid, (JournalEvent::Payment{10 * Real, 7 * Real, 0, 0, 10 * Real, 0}));
    EXPECT_EQ(money.outside, 5 * Real);
    EXPECT_EQ(money.PaidUnprinted(), 0);
    const QStringList lines = PeriodReportLines(period);
    const qsizetype at = lines.indexOf(QStringLiteral("FORMAS DE PAGAMENTO"));
    ASSERT_GT(at, lines.indexOf(QStringLiteral("TOTAL..............:            R$ 22,00")))
        << lines.join(u'\n').toStdString();
    const QStringList methods = {
        QStringLiteral("DINHEIRO...........:               10,00"),
        QStringLiteral("PIX................:                7,00"),
        QStringLiteral("CARTÃO DE DÉBITO...:                0,00"),
        QStringLiteral("CARTÃO DE CRÉDITO..:                0,00"),
        QStringLiteral("SEM FORMA DE PAGAMENTO:             5,00"),
    };
    EXPECT_EQ(lines.mid(at + 1, 12), QStringList{QStringLiteral("ESTAÇÃO CAIXA01")} + methods +
                                         QStringList{QStringLiteral("TODAS AS ESTAÇÕES")} + methods)
        << lines.join(u'\n').toStdString();
}

// The printer stops at the sale's second voucher, refusing it or reset while it prints: the
// money stays recorded, and the message names what printed and what to issue again, item by
// item; the numbers not printed go back, the one that may be on paper is asked about.
TEST_F(SaleOperationTest, ASaleWhosePrinterStopsKeepsTheMoneyAndNamesEveryVoucher)
{
    using Mode = StatusPrinter::Mode;
    const QString juice = QStringLiteral("CALDO DE CANA: Nenhuma impressa. Não impressa: 00001 — "
                                         "emita-a de novo.");
    const struct
    {
        const char* way;
        std::function<void(StatusPrinter&)> stop;
        QString pastel;
        qint64 counter;
    } cases[] = {
        {"refused", [](StatusPrinter& p) { p.switchOff(); },
         QStringLiteral("PASTEL: Impressa: 00001. Não impressa: 00002 — emita-a de novo."), 1},
        {"reset", [](StatusPrinter& p) { p.setMode(Mode::ResetsMidPrint); },
         QStringLiteral("PASTEL: Impressa: 00001. Não confirmada: 00002, a conferir em "
                        "\"Reimprimir Fichas…\"."),
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.file(name));
        asked.clear();
        prints = 0;
        StatusPrinter printer(Mode::Ready);
        Open(printer);
        beforePrint = [&](const QString&, int print) {
            if (print == 2)
                c.stop(printer);
        };
        SaleOrder order = Order(20 * Real);
        order.receipt = true;
        const SaleReport report = Sell(order);
        ASSERT_TRUE(report.error);
        const QStringList lines = report.error->message().split(u'\n');
        ASSERT_GE(lines.size(), 3) << report.error->message().toStdString();
        EXPECT_EQ(lines.mid(lines.size() - 3),
                  (QStringList{"Venda Nº 000001 registrada: o pagamento de R$ 17,00 fica no caixa.",
                               c.pastel, juice}))
            << report.error->message().toStdString();
        EXPECT_EQ(asked.size(), c.counter == 2 ? 1 : 0);
        EXPECT_EQ(report.number, 1);
        ASSERT_EQ(report.items.size(), 2);
        EXPECT_EQ(report.items[0].outcome.printed, 1);
        EXPECT_EQ(report.items[1].outcome.printed, 0);
        EXPECT_EQ(prints, 2) << "no receipt, nothing after the stop";
        catalogue.Synchronize();
        EXPECT_EQ(Counter(pastel), c.counter);
        EXPECT_EQ(Counter(caldo), 0);

        const CashierPeriod period = operations.OpenPeriod();
        EXPECT_EQ(period.amount, 5 * Real);
        ASSERT_EQ(period.payments.size(), 1);
        EXPECT_EQ(period.payments[0].paid.cash, 17 * Real);
        EXPECT_EQ(period.payments[0].PaidUnprinted(), 12 * Real);
        EXPECT_TRUE(PeriodReportLines(period)
                        .filter(QStringLiteral("PAGAS E NÃO IMPRESSAS"))
                        .first()
                        .endsWith(QStringLiteral("-12,00")));
        catalogue.Close();
    }
}

// A destination dialog cancelled after the payment: the money stays recorded with the sale and
// the cashier is told that none of its vouchers printed, each to issue again.
TEST_F(SaleOperationTest, ACancelledDestinationKeepsTheMoneyAndNamesEveryVoucher)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    SaleOrder order = Order(20 * Real);
    order.destination.reset();
    const SaleReport report = Sell(order);
    EXPECT_EQ(report.number, 1);
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->message().split(u'\n'),
              (QStringList{"O destino foi cancelado: nenhuma ficha da venda foi impressa.",
                           "Venda Nº 000001 registrada: o pagamento de R$ 17,00 fica no caixa.",
                           "PASTEL: Nenhuma impressa. Não impressas: 00001 a 00002 — emita-as "
                           "de novo.",
                           "CALDO DE CANA: Nenhuma impressa. Não impressa: 00001 — emita-a de "
                           "novo."}));
    EXPECT_EQ(prints, 0);
    const CashierPeriod period = operations.OpenPeriod();
    EXPECT_EQ(period.amount, 0);
    ASSERT_EQ(period.payments.size(), 1);
    EXPECT_EQ(period.payments[0].paid.cash, 17 * Real);
}

// Cash in the payment opens a port printer's drawer once the sale is recorded, with the
// pulse's five bytes alone, neither paper fed nor cut; a sale without cash, or one printed to a
// file, opens none; and no document's text can be the pulse.
TEST_F(SaleOperationTest, CashOpensThePortPrintersDrawerWithItsPulseAlone)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    QStringList recordedFirst;
    beforePrint = [&](const QString& title, int print) {
        if (print == 1)
            recordedFirst << title << JournalKinds::Spelling(Journal().last().kind);
    };
    SaleOrder order = Order(20 * Real);
    order.openDrawer = true;
    ASSERT_FALSE(Sell(order).error);
    QList<QByteArray> streams = printer.waitForStreams(5, 5000);
    ASSERT_EQ(streams.size(), 5);
    EXPECT_EQ(WithoutStatusRequests(streams[1]), DrawerPulse);
    EXPECT_EQ(recordedFirst.value(0), QStringLiteral("Abrindo a Gaveta"));
    EXPECT_EQ(recordedFirst.value(1), QStringLiteral("Reserva")) << "after the sale's lines";
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(streams[i].contains(DrawerPulse));

    SaleOrder pix = Order(0, 17 * Real);
    pix.openDrawer = true;
    ASSERT_FALSE(Sell(pix).error);
    streams = printer.waitForStreams(9, 5000);
    ASSERT_EQ(streams.size(), 9) << "the check and three vouchers, no drawer";
    for (int i = 5; i < 9; ++i)
        EXPECT_FALSE(streams[i].contains(DrawerPulse));

    SaleOrder toFile = Order(20 * Real);
    toFile.openDrawer = true;
    toFile.destination->Port = QStringLiteral("FILE");
    ASSERT_FALSE(Sell(toFile).error);
    EXPECT_FALSE(dir.read("FILE.TXT").contains(DrawerPulse));

    EXPECT_EQ(TDocumentLine::FromKeywordText(TDocumentLine::OpenDrawer().KeywordText()).kind,
              TDocumentLine::Kind::Text);
}

// What a spreadsheet makes of the journal: LibreOffice Calc sums each method's column, and the
// methods add up to the value of the vouchers sold.
TEST_F(SaleOperationTest, ASpreadsheetSumsEachMethodToTheSalesTotal)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    ASSERT_FALSE(Sell(Order(20 * Real)).error);
    ASSERT_FALSE(Sell(Order(10 * Real, 7 * Real)).error);
    SaleOrder cards = Order(0);
    cards.payment.SetAmount(PaymentMethod::CartaoDebito, 12 * Real);
    cards.payment.SetAmount(PaymentMethod::CartaoCredito, 5 * Real);
    ASSERT_FALSE(Sell(cards).error);
    catalogue.Close();

    CalcSums sum;
    ASSERT_NO_FATAL_FAILURE(SumInCalc(
        dir.read(QFileInfo(catalogue.JournalFile(ClockNow())).fileName()),
        {"Valor", "Dinheiro", "PIX", "Cartão de Débito", "Cartão de Crédito", "Troco"}, sum));
    EXPECT_EQ(sum("Valor"), "51");
    EXPECT_EQ(sum("Dinheiro"), "27");
    EXPECT_EQ(sum("PIX"), "7");
    EXPECT_EQ(sum("Cartão de Débito"), "12");
    EXPECT_EQ(sum("Cartão de Crédito"), "5");
    EXPECT_EQ(sum("Troco"), "3");
}

} // namespace
