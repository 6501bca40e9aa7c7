#include "app/DrawerOperations.h"

#include "OperationHelpers.h"
#include "StatusPrinter.h"
#include "TempAppDir.h"
#include "app/CashierDocuments.h"
#include "app/CashierOperations.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/CodePage.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"
#include "print/TStatusRequests.h"

#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr qint64 Real = 10000;

// A station's drawer through the operations alone, with no window, on a receipt printer on
// COM1; its prints run here. A pastel costs 5,00 and a sugar-cane juice 7,00.
class DrawerOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
        SetComputerNameOverride(QStringLiteral("caixa01"));
        TStatusRequests::SetWaits(-1, 300);
    }
    void TearDown() override { SetFixedClock(QDateTime()); }

    void Open(const StatusPrinter& printer)
    {
        dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=COM1\r\nDispositivoCOM1=" +
                                     printer.address().toLatin1() + "\r\n");
        catalogue.Open(dir.file("Produtos.xml"));
        catalogue.ForgetLoaded();
        pastel = catalogue.SaveProduct(QStringLiteral("Pastel"), 5.0, QTime(9, 0));
        catalogue.ForgetLoaded();
        caldo = catalogue.SaveProduct(QStringLiteral("Caldo de cana"), 7.0, QTime(9, 1));
        catalogue.ForgetLoaded();
    }
    // Two pastéis and a juice, 17,00, paid with handed over in cash; the vouchers on COM1.
    SaleReport SellFor(qint64 handed)
    {
        SaleItems items;
        items.Add(pastel, QStringLiteral("Pastel"), 5 * Real, 2);
        items.Add(caldo, QStringLiteral("Caldo de cana"), 7 * Real, 1);
        SaleOrder order{items, SalePayment(items.Total()), std::nullopt, {}};
        order.payment.SetAmount(PaymentMethod::Dinheiro, handed);
        order.destination = Com1();
        return operations.Sell(order, {});
    }
    QVector<JournalEvent> Journal() const
    {
        return Journal::Read(catalogue.JournalFile(ClockNow()));
    }
    // The lines from the one that is first to the one before end.
    static QStringList Between(const QStringList& lines, const QString& first, const QString& end)
    {
        const qsizetype from = lines.indexOf(first);
        const qsizetype to = lines.indexOf(end, from + 1);
        if (from < 0 || to < 0)
            return {};
        return lines.mid(from, to - from);
    }

    TempAppDir dir;
    ProductCatalogue catalogue;
    qint32 pastel = 0;
    qint32 caldo = 0;
    QStringList titles;
    CashierOperations::RunnerFor runnerFor = [this](const TPrnDialogoResult&,
                                                    const PrintWork& work) {
        titles << work.title;
        return VoucherRunner(RunVouchersHere);
    };
    CashierOperations operations{catalogue, dir.path(), runnerFor};
    DrawerOperations drawer{catalogue, operations, dir.path()};
};

// A float and a withdrawal are journaled at once with the station, the amount in a column of
// its own, the note and the time; each slip names what it is, the amount, the station, the
// date and time and the note, above the line for the cashier to sign.
TEST_F(DrawerOperationsTest, AFloatAndAWithdrawalAreJournaledAndTheirSlipsAreForSigning)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    const JournalEvent supply =
        drawer.Move(JournalKind::Suprimento, 100 * Real, QStringLiteral("  troco do dia "));
    SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(19, 5, 0)));
    const JournalEvent safe = drawer.Move(JournalKind::Sangria, 50 * Real,
                                          QStringLiteral("=levado ao cofre pelo gerente João"));
    const QVector<JournalEvent> events = Journal();
    ASSERT_GE(events.size(), 2);
    const JournalEvent& first = events[events.size() - 2];
    const JournalEvent& last = events.last();
    EXPECT_EQ(first.kind, JournalKind::Suprimento);
    EXPECT_EQ(first.station, QStringLiteral("CAIXA01"));
    EXPECT_EQ(first.drawer, (JournalEvent::DrawerCash{100 * Real, 0, 0}));
    EXPECT_EQ(first.detail, QStringLiteral("troco do dia"));
    EXPECT_EQ(first.when, QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
    EXPECT_EQ(last.kind, JournalKind::Sangria);
    EXPECT_EQ(last.drawer, (JournalEvent::DrawerCash{0, 50 * Real, 0}));
    EXPECT_EQ(last.detail, QStringLiteral("=levado ao cofre pelo gerente João"));
    for (const JournalEvent& e : events)
        EXPECT_EQ(e.standing, JournalEvent::Standing::Good) << e.why.toStdString();

    drawer.PrintSlip(supply, QStringLiteral("Lanchonete Estação"), Com1());
    drawer.PrintSlip(safe, QStringLiteral("Lanchonete Estação"), Com1());
    const QList<QByteArray> streams = printer.waitForStreams(2, 5000);
    ASSERT_EQ(streams.size(), 2);
    // As read on paper: centred lines without their margins.
    const auto lines = [](const QByteArray& stream) {
        QStringList lines =
            CodePageToWide(WithoutStatusRequests(stream), CP_IBM860).split(QStringLiteral("\r\n"));
        for (QString& line : lines)
            line = line.trimmed();
        return lines;
    };
    const QStringList slip = lines(streams[0]);
    const QString rule(40, u'=');
    EXPECT_EQ(
        Between(slip, QStringLiteral("SUPRIMENTO"), QStringLiteral("ASSINATURA DO CAIXA")),
        (QStringList{"SUPRIMENTO", rule, "", "VALOR..............:           R$ 100,00",
                     QStringLiteral("ESTAÇÃO............:             CAIXA01"),
                     "DATA...............:          15/12/2026",
                     "HORA...............:            10:20:30", "", QStringLiteral("OBSERVAÇÃO:"),
                     "troco do dia", "", "", QString(30, u'_')}))
        << slip.join(u'\n').toStdString();
    EXPECT_TRUE(slip.contains(QStringLiteral("LANCHONETE ESTAÇÃO")));
    const QStringList withdrawal = lines(streams[1]);
    for (const QString& part :
         {QStringLiteral("SANGRIA"), QStringLiteral("VALOR..............:            R$ 50,00"),
          QStringLiteral("HORA...............:            19:05:00"),
          QStringLiteral("=levado ao cofre pelo gerente João"),
          QStringLiteral("ASSINATURA DO CAIXA")})
        EXPECT_TRUE(withdrawal.contains(part)) << part.toStdString() << "\n"
                                               << withdrawal.join(u'\n').toStdString();
    EXPECT_EQ(titles, (QStringList{"Imprimindo Comprovante", "Imprimindo Comprovante"}));
}

// Nothing of no money is recorded, and a slip that does not print says the movement stands.
TEST_F(DrawerOperationsTest, NoMoneyIsRefusedAndASlipThatFailsSaysTheMovementStands)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    const qsizetype lines = Journal().size();
    EXPECT_THROW(drawer.Move(JournalKind::Suprimento, 0, QString()), AppError);
    EXPECT_THROW(drawer.Move(JournalKind::Sangria, -5 * Real, QString()), AppError);
    EXPECT_THROW(drawer.Count(-1), AppError);
    EXPECT_EQ(Journal().size(), lines);
    // An empty drawer is a count.
    EXPECT_EQ(drawer.Count(0).kind, JournalKind::Contagem);

    const JournalEvent safe = drawer.Move(JournalKind::Sangria, 50 * Real, QString());
    printer.switchOff();
    try {
        drawer.PrintSlip(safe, QString(), Com1());
        FAIL() << "the slip printed on a printer switched off";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("A sangria de R$ 50,00 está registrada no movimento, mas o "
                           "comprovante não foi impresso: ")))
            << error.message().toStdString();
    }
    EXPECT_EQ(Journal().last().kind, JournalKind::Sangria);
}

// A float of 100,00, a sale of 17,00 paid with 20,00, a withdrawal of 50,00: 67,00 expected.
// The day's report tells each station's drawer without the count; the closing report with it,
// 1,00 short for the station that counted 66,00, and another station that did not count.
TEST_F(DrawerOperationsTest, TheReportsTellEachStationsDrawer)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    drawer.Move(JournalKind::Suprimento, 100 * Real, QString());
    ASSERT_FALSE(SellFor(20 * Real).error);
    EXPECT_FALSE(drawer.Overdraws(117 * Real));
    EXPECT_TRUE(drawer.Overdraws(117 * Real + 100));
    drawer.Move(JournalKind::Sangria, 50 * Real, QString());
    EXPECT_TRUE(drawer.ThisDrawer().NeedsCount());
    SetComputerNameOverride(QStringLiteral("caixa02"));
    drawer.Move(JournalKind::Suprimento, 30 * Real, QString());
    SetComputerNameOverride(QStringLiteral("caixa01"));
    drawer.Count(66 * Real);
    EXPECT_FALSE(drawer.ThisDrawer().NeedsCount());
    EXPECT_EQ(drawer.ThisDrawer().Expected(), 67 * Real);

    const QStringList day = PeriodReportLines(operations.OpenPeriod());
    const QStringList methods = {
        QStringLiteral("PIX................:                0,00"),
        QStringLiteral("CARTÃO DE DÉBITO...:                0,00"),
        QStringLiteral("CARTÃO DE CRÉDITO..:                0,00"),
        QStringLiteral("SEM FORMA DE PAGAMENTO:             0,00"),
    };
    const QStringList cash = {
        QStringLiteral("FUNDO..............:              100,00"),
        QStringLiteral("VENDAS EM DINHEIRO.:               17,00"),
        QStringLiteral("SANGRIAS...........:               50,00"),
        QStringLiteral("DINHEIRO ESPERADO..:               67,00"),
    };
    const QStringList other = {
        QStringLiteral("FUNDO..............:               30,00"),
        QStringLiteral("VENDAS EM DINHEIRO.:                0,00"),
        QStringLiteral("SANGRIAS...........:                0,00"),
        QStringLiteral("DINHEIRO ESPERADO..:               30,00"),
    };
    const QStringList stations =
        QStringList{QStringLiteral("FORMAS DE PAGAMENTO"), QStringLiteral("ESTAÇÃO CAIXA01")} +
        cash + methods + QStringList{QStringLiteral("ESTAÇÃO CAIXA02")} + other + methods;
    EXPECT_EQ(Between(day, stations.first(), QStringLiteral("TODAS AS ESTAÇÕES"))
                  .join(u'\n')
                  .toStdString(),
              stations.join(u'\n').toStdString())
        << day.join(u'\n').toStdString();
    EXPECT_EQ(day.filter(QStringLiteral("CONTADO")), QStringList()) << "no count by day";
    // Every station's methods, as the sale's report adds them.
    EXPECT_TRUE(day.contains(QStringLiteral("DINHEIRO...........:               17,00")));

    const std::optional<CashierPeriod> closed = operations.Close();
    ASSERT_TRUE(closed);
    const QStringList close = PeriodReportLines(*closed);
    const QStringList counted =
        QStringList{QStringLiteral("FORMAS DE PAGAMENTO"), QStringLiteral("ESTAÇÃO CAIXA01")} +
        cash +
        QStringList{QStringLiteral("DINHEIRO CONTADO...:               66,00"),
                    QStringLiteral("DIFERENÇA..........:          1,00 FALTA")};
    EXPECT_EQ(Between(close, counted.first(), methods.first()).join(u'\n').toStdString(),
              counted.join(u'\n').toStdString())
        << close.join(u'\n').toStdString();
    EXPECT_TRUE(close.contains(QStringLiteral("DINHEIRO CONTADO...:         NÃO CONTADO")))
        << close.join(u'\n').toStdString();
    // The close begins every drawer again.
    EXPECT_EQ(drawer.ThisDrawer().Expected(), 0);
    EXPECT_FALSE(drawer.ThisDrawer().NeedsCount());
}

// The drawer opens outside a sale with the pulse's five bytes alone, journaled before it
// opens; a destination with no drawer refuses, recording nothing.
TEST_F(DrawerOperationsTest, OpeningTheDrawerSendsItsPulseAloneAndIsJournaled)
{
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    drawer.OpenDrawer(Com1());
    const QList<QByteArray> streams = printer.waitForStreams(1, 5000);
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(WithoutStatusRequests(streams[0]), DrawerPulse);
    const JournalEvent opened = Journal().last();
    EXPECT_EQ(opened.kind, JournalKind::Gaveta);
    EXPECT_EQ(opened.station, QStringLiteral("CAIXA01"));
    EXPECT_EQ(drawer.ThisDrawer().openings, 1);

    const qsizetype lines = Journal().size();
    TPrnDialogoResult file = Com1();
    file.Port = QStringLiteral("FILE");
    EXPECT_THROW(drawer.OpenDrawer(file), AppError);
    TPrnDialogoResult job;
    job.PrinterType = tiWindows;
    job.PrinterName = QStringLiteral("Recibos");
    EXPECT_THROW(drawer.OpenDrawer(job), AppError);
    EXPECT_EQ(Journal().size(), lines);
    EXPECT_FALSE(QFile::exists(dir.file("FILE.TXT")) && dir.read("FILE.TXT").contains(DrawerPulse));
}

// What a spreadsheet makes of the drawer's columns: LibreOffice Calc sums each on its own,
// and "Valor" and "Dinheiro" stay the vouchers' and the sales' cash.
TEST_F(DrawerOperationsTest, ASpreadsheetSumsTheDrawersColumnsApartFromTheSales)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    StatusPrinter printer(StatusPrinter::Mode::Ready);
    Open(printer);
    drawer.Move(JournalKind::Suprimento, 100 * Real, QStringLiteral("=SUM(A1:A9)"));
    drawer.Move(JournalKind::Suprimento, 255000, QString());
    ASSERT_FALSE(SellFor(20 * Real).error);
    drawer.Move(JournalKind::Sangria, 50 * Real, QString());
    drawer.Count(955000);
    drawer.OpenDrawer(Com1());
    catalogue.Close();

    CalcSums sum;
    ASSERT_NO_FATAL_FAILURE(
        SumInCalc(dir.read(QFileInfo(catalogue.JournalFile(ClockNow())).fileName()),
                  {"Valor", "Dinheiro", "Suprimento", "Sangria", "Dinheiro Contado"}, sum));
    EXPECT_EQ(sum("Valor"), "17");
    EXPECT_EQ(sum("Dinheiro"), "17");
    EXPECT_EQ(sum("Suprimento"), "125,5");
    EXPECT_EQ(sum("Sangria"), "50");
    EXPECT_EQ(sum("Dinheiro Contado"), "95,5");
    // The note that looks like a formula is text in the sheet, not its sum.
    EXPECT_TRUE(std::any_of(sum.saved.cbegin(), sum.saved.cend(),
                            [](const QByteArray& row) { return row.contains("=SUM(A1:A9)"); }));
}

} // namespace
