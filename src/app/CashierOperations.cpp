#include "app/CashierOperations.h"

#include "app/CashierDocuments.h"
#include "common/Clock.h"
#include "common/TextUtils.h"
#include "dataset/ProductCatalogue.h"
#include "print/PrnConfig.h"
#include "print/TMemoPrint.h"
#include "print/TPrintInterrupted.h"

#include <algorithm>

// The catalogue is held by reference and has to outlive this object.
CashierOperations::CashierOperations(ProductCatalogue& catalogue, QString folder,
                                     RunnerFor runnerFor)
    : m_catalogue(catalogue), m_folder(std::move(folder)), m_runnerFor(std::move(runnerFor))
{}

CashierPeriod CashierOperations::OpenPeriod() const
{
    return CashierPeriods::Current(m_folder, ClockNow());
}

QVector<CashierPeriod> CashierOperations::RecentPeriods() const
{
    return CashierPeriods::NewestFirst(m_folder, ClockNow());
}

int CashierOperations::Run(const TPrnDialogoResult& destination, const PrintWork& work, int count,
                           const std::function<void(int position)>& printOne)
{
    // A setting or a destination that cannot print stops it before anything is sent.
    CheckPrintSetup(destination);
    return RunOrRaise(m_runnerFor(destination, work), count, printOne);
}

QString CashierOperations::CheckBeforeIssue(const TPrnDialogoResult& destination)
{
    // A setting, a device or a printer that cannot print stops the issue before it takes
    // numbers.
    CheckPrintSetup(destination);
    return CheckPrinterReady(destination);
}

IssueReport CashierOperations::Issue(const IssueOrder& order,
                                     const std::function<PaperAnswer(const QString&)>& ask)
{
    if (order.quantity == 0)
        return IssueReport();
    const bool print = order.destination && order.quantity > 0;
    const QString nearEnd = print ? CheckBeforeIssue(*order.destination) : QString();
    PrintWork work;
    work.subjects << IssueSubject(m_catalogue, order.product);
    const VoucherRunner runner =
        print ? m_runnerFor(*order.destination, work) : VoucherRunner(RunVouchersHere);
    const IssueOutcome outcome = IssueProductVouchers(m_catalogue, order.product, order.quantity,
                                                      order.destination, order.look, runner);
    return ReportIssue(outcome, order.destination, runner, ask, nearEnd);
}

IssueReport CashierOperations::ReportIssue(const IssueOutcome& outcome,
                                           const std::optional<TPrnDialogoResult>& destination,
                                           const VoucherRunner& runner,
                                           const std::function<PaperAnswer(const QString&)>& ask,
                                           const QString& nearEnd)
{
    IssueReport report;
    report.outcome = outcome;
    RememberIssue(outcome);
    if (outcome.unconfirmed) {
        // The question takes the place of the print's error; the operator sees the paper.
        const PrintRoute route{*destination, runner};
        report.settlement = SettleUnconfirmed(m_catalogue, *outcome.unconfirmed, outcome.look,
                                              {ask, [&route] { return route; }});
        const bool settled = report.settlement.state != Settlement::State::Unsettled;
        if (settled) {
            PrintedVoucher voucher = outcome.unconfirmed->voucher;
            voucher.series.when = report.settlement.printedAt;
            RememberVoucher(voucher, outcome.look);
        }
        if (const QString after = AfterUnconfirmedText(outcome, settled); !after.isEmpty())
            report.error = AppError(after);
        return report;
    }
    if (outcome.error) {
        // Said after why it stopped: which numbers are on paper and which are to issue again.
        report.error = outcome.printed < outcome.vouchers.count && !outcome.cancelled
                           ? AppError(outcome.error->message() + u'\n' +
                                      IssueStopText(outcome.vouchers, outcome.printed))
                           : *outcome.error;
        return report;
    }
    report.warning = nearEnd;
    return report;
}

void CashierOperations::PrintPeriodReport(const CashierPeriod& period, const QString& empresa,
                                          const TPrnDialogoResult& destination, bool secondCopy)
{
    TMemoPrint document;
    document.SetSignature(false);
    BuildPeriodReport(document, period, empresa, secondCopy);
    PrintWork work;
    work.title = QStringLiteral("Imprimindo Relatório");
    work.subjects = QStringList{period.closed && period.closeNumber > 0
                                    ? QStringLiteral("Fechamento de Caixa")
                                    : QStringLiteral("Relatório de Fichas")};
    work.part.clear();
    Run(destination, work, 1, [&document, &destination](int) { document.Print(destination); });
}

void CashierOperations::PrintHandInReport(const QString& empresa,
                                          const TPrnDialogoResult& destination)
{
    TMemoPrint document;
    document.SetSignature(false);
    BuildHandInReport(document, OpenPeriod(), empresa);
    PrintWork work;
    work.title = QStringLiteral("Imprimindo Relatório");
    work.subjects = QStringList{QStringLiteral("Relatório da Baixa de Fichas")};
    work.part.clear();
    Run(destination, work, 1, [&document, &destination](int) { document.Print(destination); });
}

std::optional<CashierPeriod> CashierOperations::Close()
{
    // The close has to be written before the periods are read. The newest is then the period just
    // opened, at index 0, and the one just closed is at index 1; with fewer than two there is none
    // to give.
    m_catalogue.CloseDay();
    const QVector<CashierPeriod> periods = RecentPeriods();
    if (periods.size() < 2)
        return std::nullopt;
    return periods[1];
}

void CashierOperations::Reprint(const QVector<PrintedVoucher>& vouchers, const VoucherLook& look,
                                const TPrnDialogoResult& destination)
{
    PrintWork work;
    work.title = QStringLiteral("Imprimindo 2ª Via");
    for (const PrintedVoucher& voucher : vouchers)
        work.subjects << UpperCaseAccents(voucher.series.product.produto);
    CheckPrintSetup(destination);
    const VoucherRun run = m_runnerFor(destination, work)(
        int(vouchers.size()), [&vouchers, &look, &destination](int position) {
            ReprintVoucher(vouchers[position - 1], look, destination);
        });
    // Each copy on paper is recorded, also when a later one fails; the one under way when a
    // print was interrupted may be on paper as well.
    int printed = run.printed;
    if (run.error) {
        try {
            std::rethrow_exception(run.error);
        } catch (const TPrintInterrupted&) {
            printed = std::min(printed + 1, int(vouchers.size()));
        } catch (...) {
        }
    }
    for (int i = 0; i < printed; ++i) {
        PrintedVoucher copy = vouchers[i];
        copy.series.empresa = look.CompanyOf(copy.series);
        m_catalogue.RecordReprint(copy);
    }
    if (run.error)
        std::rethrow_exception(run.error);
}

void CashierOperations::PrintTestPage(const QString& empresa, const TPrnDialogoResult& destination)
{
    PrintWork work;
    work.title = QStringLiteral("Imprimindo Página de Teste");
    work.subjects = QStringList{QStringLiteral("Página de Teste")};
    work.part.clear();
    // Asking the printer its state waits for it too.
    Run(destination, work, 1, [&destination, &empresa](int) {
        TMemoPrint document;
        document.SetSignature(false);
        BuildTestPage(document, empresa, destination, PrinterStatusText(destination));
        document.Print(destination);
    });
}

Settlement
CashierOperations::Settle(const UnconfirmedVoucher& print, const VoucherLook& look,
                          const std::function<PaperAnswer(const QString&)>& ask,
                          const std::function<std::optional<TPrnDialogoResult>()>& choose)
{
    const auto route = [this, &print, &choose]() -> std::optional<PrintRoute> {
        const std::optional<TPrnDialogoResult> destination = choose();
        if (!destination)
            return std::nullopt;
        CheckPrintSetup(*destination);
        PrintWork work;
        work.subjects << UpperCaseAccents(print.voucher.series.product.produto);
        return PrintRoute{*destination, m_runnerFor(*destination, work)};
    };
    return SettleUnconfirmed(m_catalogue, print, look, {ask, route});
}

void CashierOperations::ReprintLast(const TPrnDialogoResult& destination)
{
    if (!m_lastVoucher)
        return;
    // Copies: the print runs in a loop of its own, where another handler could remember anew.
    const PrintedVoucher voucher = *m_lastVoucher;
    const VoucherLook look = m_lastLook;
    Reprint({voucher}, look, destination);
}

void CashierOperations::RememberIssue(const IssueOutcome& outcome)
{
    if (outcome.printed <= 0)
        return;
    PrintedVoucher voucher{outcome.vouchers, outcome.vouchers.Number(outcome.printed)};
    // A second copy prints the first's date and time.
    voucher.series.when = ClockNow();
    RememberVoucher(voucher, outcome.look);
}
