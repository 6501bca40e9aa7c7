#include "app/VoucherSettlement.h"

#include "TempAppDir.h"
#include "app/VoucherIssue.h"
#include "common/AppError.h"
#include "common/Clock.h"
#include "dataset/CashierPeriod.h"
#include "dataset/ProductCatalogue.h"
#include "journal/Journal.h"
#include "print/TClassPrinter.h"
#include "print/TMemoPrint.h"
#include "print/TPrintNotStarted.h"
#include "print/TPrintUnconfirmed.h"

#include <gtest/gtest.h>
#include <new>

namespace {

constexpr qint32 Pastel = 101010100; // R$ 1.234,50, counter 41

// Voucher 00042 of PASTEL, begun and not confirmed, as the journal has it; the operator's
// answers and the printer's outcomes are played from lists.
class VoucherSettlementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        catalogue.Open(dir.file("Produtos.xml"));
        ProductCatalogue::Reservation numbers =
            catalogue.Reserve({catalogue.DataSet().FindId(Pastel), true, Pastel}, 1);
        numbers.vouchers.empresa = QStringLiteral("Cantina");
        catalogue.RecordOutcome(numbers.vouchers, 0,
                                QStringLiteral("Impressora parou de responder"), false);
        print.voucher = {numbers.vouchers, 42};
        print.voucher.series.when = ClockNow();
        ASSERT_EQ(print.voucher.series.station, Journal::Read(Journal()).last().station);
        print.cause = QStringLiteral("Ficha não confirmada pela impressora");
    }
    void TearDown() override { SetFixedClock(QDateTime()); }
    QString Journal() const { return catalogue.JournalFile(ClockNow()); }
    QVector<JournalKind> Kinds() const
    {
        QVector<JournalKind> kinds;
        for (const JournalEvent& e : Journal::Read(Journal()))
            kinds << e.kind;
        return kinds;
    }
    Settlement Settle()
    {
        SettleSteps steps;
        steps.ask = [this](const QString& text) {
            asked << text;
            return answers.isEmpty() ? PaperAnswer::Later : answers.takeFirst();
        };
        steps.printer = [this]() -> std::optional<PrintRoute> {
            ++destinations;
            if (!destination)
                return std::nullopt;
            return PrintRoute{{}, [this](int count, const std::function<void(int)>&) {
                                  ++prints;
                                  VoucherRun run;
                                  if (!outcomes.empty()) {
                                      run.error = outcomes.front();
                                      outcomes.erase(outcomes.begin());
                                  }
                                  run.printed = run.error ? 0 : count;
                                  return run;
                              }};
        };
        return SettleUnconfirmed(catalogue, print, look, steps);
    }

    TempAppDir dir;
    ProductCatalogue catalogue;
    UnconfirmedVoucher print;
    VoucherLook look{QStringLiteral("Cantina"), false, {}};
    QList<PaperAnswer> answers;
    QStringList asked;
    bool destination = true;
    std::vector<std::exception_ptr> outcomes; // each print's error, or none: printed
    int destinations = 0;
    int prints = 0;
};

TEST_F(VoucherSettlementTest, EachAnswerRecordsWhatCameOut)
{
    answers = {PaperAnswer::Whole};
    EXPECT_EQ(Settle().state, Settlement::State::OnPaper);
    EXPECT_EQ(prints, 0);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Ficha não confirmada pela impressora.\n\n"
                                       "A ficha 00042 de PASTEL saiu inteira no papel?\n"
                                       "Sim: ela conta como vendida.\n"
                                       "Não: ela é impressa de novo, com o mesmo número."));
    EXPECT_EQ(Kinds(), (QVector<JournalKind>{JournalKind::Reserva, JournalKind::Falha,
                                             JournalKind::Confirmado}));
    EXPECT_EQ(Journal::Read(Journal()).last().empresa, QStringLiteral("Cantina"));
}

// "Não" prints it again; a print again that is not confirmed either is asked about as the
// first was, the destination chosen once.
TEST_F(VoucherSettlementTest, APrintAgainNotConfirmedIsAskedAboutAgain)
{
    answers = {PaperAnswer::NotOnPaper, PaperAnswer::NotOnPaper};
    outcomes = {std::make_exception_ptr(TPrintUnconfirmed(QStringLiteral("Impressora sem papel")))};
    EXPECT_EQ(Settle().state, Settlement::State::Reissued);
    EXPECT_EQ(prints, 2);
    EXPECT_EQ(destinations, 1);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Impressora sem papel.\n\n")))
        << asked[1].toStdString();
    EXPECT_EQ(Kinds(), (QVector<JournalKind>{JournalKind::Reserva, JournalKind::Falha,
                                             JournalKind::Reemitido}));
}

// Whatever does not end with the voucher on paper leaves it unconfirmed, to be settled later.
TEST_F(VoucherSettlementTest, ItStaysUnconfirmedUnlessTheOperatorSettlesIt)
{
    {
        SCOPED_TRACE("the question closed unanswered");
        EXPECT_EQ(Settle().state, Settlement::State::Unsettled);
    }
    {
        SCOPED_TRACE("the destination cancelled");
        answers = {PaperAnswer::NotOnPaper};
        destination = false;
        EXPECT_EQ(Settle().state, Settlement::State::Unsettled);
        destination = true;
    }
    {
        SCOPED_TRACE("a print again that could not start");
        answers = {PaperAnswer::NotOnPaper};
        outcomes = {
            std::make_exception_ptr(TPrintNotStarted(QStringLiteral("Impressora sem papel")))};
        try {
            Settle();
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("Impressora sem papel.\nA ficha 00042 de PASTEL continua não "
                                     "confirmada: confira-a em Reimprimir Fichas quando a "
                                     "impressora estiver pronta."));
        }
    }
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(Kinds(), (QVector<JournalKind>{JournalKind::Reserva, JournalKind::Falha}));
}

// Anything else thrown while vouchers print (memory running out, the toolkit) stops the issue
// as an interrupted print does: the numbers not printed are given back, the one under way is
// asked about, and the outcome is in the journal, never left without record.
TEST(VoucherIssueEdge, AnythingThrownWhilePrintingIsAccountedFor)
{
    SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
    TempAppDir dir;
    dir.copyData("e2e/Produtos.xml", "Produtos.xml");
    dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\nVisualizar=N\xe3o\r\n");
    TClassPrinter::SetFileOpener([](const QString&) {});
    int drivers = 0;
    TMemoPrint::SetDriverHookForTesting([&drivers](TClassPrinter&) {
        if (++drivers == 2)
            throw std::bad_alloc();
    });
    ProductCatalogue catalogue;
    catalogue.Open(dir.file("Produtos.xml"));
    const IssueOutcome outcome =
        IssueProductVouchers(catalogue, {catalogue.DataSet().FindId(Pastel), true, Pastel}, 3, true,
                             {QStringLiteral("Cantina"), false, {}}, RunVouchersHere);
    EXPECT_EQ(outcome.printed, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->message().startsWith("Erro inesperado durante a impressão"))
        << outcome.error->message().toStdString();
    ASSERT_TRUE(outcome.unconfirmed);
    EXPECT_EQ(outcome.unconfirmed->voucher.number, 43);
    // 44 given back; 43 may be on paper and keeps its number.
    EXPECT_EQ(catalogue.DataSet()
                  .Value(catalogue.DataSet().FindId(Pastel), ProductField::Contador)
                  .toLongLong(),
              43);
    const CashierPeriod period = CashierPeriods::Current(dir.path(), ClockNow());
    EXPECT_EQ(period.vouchers, 1);
    EXPECT_EQ(period.unconfirmed.size(), 1);
    for (const UnprintedNumbers& u : period.unprinted)
        EXPECT_NE(u.reason, UnprintedNumbers::Reason::NoRecord) << u.first << "-" << u.last;
    TMemoPrint::SetDriverHookForTesting(nullptr);
    TClassPrinter::SetFileOpener(nullptr);
    SetFixedClock(QDateTime());
}

} // namespace
