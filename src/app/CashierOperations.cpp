#include "app/CashierOperations.h"

#include "app/CashierDocuments.h"
#include "common/Clock.h"
#include "common/TextUtils.h"
#include "dataset/ProductCatalogue.h"
#include "print/PrnConfig.h"
#include "print/TMemoPrint.h"
#include "print/TPrintInterrupted.h"

#include <algorithm>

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

int CashierOperations::Run(const PrintWork& work, int count,
                           const std::function<void(int position)>& printOne)
{
    // A setting or a destination that cannot print stops it before anything is sent.
    CheckPrintSetup();
    return RunOrRaise(m_runnerFor(LoadPrnConfig(), work), count, printOne);
}

void CashierOperations::PrintPeriodReport(const CashierPeriod& period, const QString& empresa,
                                          bool secondCopy)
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
    Run(work, 1, [&document](int) { document.Print(); });
}

void CashierOperations::PrintHandInReport(const QString& empresa)
{
    TMemoPrint document;
    document.SetSignature(false);
    BuildHandInReport(document, OpenPeriod(), empresa);
    PrintWork work;
    work.title = QStringLiteral("Imprimindo Relatório");
    work.subjects = QStringList{QStringLiteral("Relatório da Baixa de Fichas")};
    work.part.clear();
    Run(work, 1, [&document](int) { document.Print(); });
}

std::optional<CashierPeriod> CashierOperations::Close()
{
    m_catalogue.CloseDay();
    const QVector<CashierPeriod> periods = RecentPeriods();
    if (periods.size() < 2)
        return std::nullopt;
    return periods[1];
}

void CashierOperations::Reprint(const QVector<PrintedVoucher>& vouchers, const VoucherLook& look)
{
    PrintWork work;
    work.title = QStringLiteral("Imprimindo 2ª Via");
    for (const PrintedVoucher& voucher : vouchers)
        work.subjects << UpperCaseAccents(voucher.series.product.produto);
    CheckPrintSetup();
    const VoucherRun run =
        m_runnerFor(LoadPrnConfig(), work)(int(vouchers.size()), [&vouchers, &look](int position) {
            ReprintVoucher(vouchers[position - 1], look);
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

void CashierOperations::PrintTestPage(const QString& empresa)
{
    const TPrnDialogoResult destination = LoadPrnConfig();
    PrintWork work;
    work.title = QStringLiteral("Imprimindo Página de Teste");
    work.subjects = QStringList{QStringLiteral("Página de Teste")};
    work.part.clear();
    // Asking the printer its state waits for it too.
    Run(work, 1, [&destination, &empresa](int) {
        TMemoPrint document;
        document.SetSignature(false);
        BuildTestPage(document, empresa, destination, PrinterStatusText(destination));
        document.Print();
    });
}

void CashierOperations::ReprintLast()
{
    if (!m_lastVoucher)
        return;
    // Copies: the print runs in a loop of its own, where another handler could remember anew.
    const PrintedVoucher voucher = *m_lastVoucher;
    const VoucherLook look = m_lastLook;
    Reprint({voucher}, look);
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
