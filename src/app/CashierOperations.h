#pragma once

#include "app/PrintProgress.h"
#include "app/SaleOrder.h"
#include "app/VoucherIssue.h"
#include "app/VoucherSettlement.h"
#include "dataset/CashierPeriod.h"

#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class ProductCatalogue;

// What the operator asked for in one issue: quantity vouchers of product to destination (none
// when the destination was cancelled: the numbers are used all the same), as look prints them.
// A negative quantity lowers the counter; the window asked its question before.
struct IssueOrder
{
    ProductCatalogue::RowRef product;
    qint32 quantity = 0;
    std::optional<TPrnDialogoResult> destination;
    VoucherLook look;
};

// What came of an issue for the operator: the error to say, which names what printed and what
// did not, or else a warning (the paper near its end); and whether its unconfirmed voucher,
// asked about, was settled.
struct IssueReport
{
    IssueOutcome outcome;
    std::optional<AppError> error;
    QString warning;
    Settlement settlement;
};

// The cashier's operations that print and record, below the windows: the issue of vouchers,
// the reports, the close, the second copies, the test page and the last voucher to copy. Each
// takes what the operator chose, the destination as a value, and prints through the one runner
// the window hands in, the printing thread with its progress window; an error is raised as the
// program's error with the operator's text.
class CashierOperations
{
public:
    // The runner for the saved destination and what the progress window says of the print.
    using RunnerFor = std::function<VoucherRunner(const TPrnDialogoResult&, const PrintWork&)>;

    CashierOperations(ProductCatalogue& catalogue, QString folder, RunnerFor runnerFor);

    // Every station's vouchers since the last close, as the shared journal holds them.
    CashierPeriod OpenPeriod() const;
    // The periods of the last months, the newest first.
    QVector<CashierPeriod> RecentPeriods() const;

    // One issue, every step of it: the print setup and the printer are checked before the
    // numbers are taken (a refusal raises, nothing taken), the numbers are taken, the vouchers
    // print, the numbers of those that did not go back, and a voucher its printer did not
    // confirm is asked about with ask and settled. The last voucher on paper is remembered.
    IssueReport Issue(const IssueOrder& order,
                      const std::function<PaperAnswer(const QString& question)>& ask);
    // One sale, every step of it: checked as an issue is, then the numbers of every item and
    // the sale with its payment recorded in one transaction (a refusal raises, nothing taken
    // or recorded); with cash and openDrawer, a port printer's drawer opens; then each item's
    // vouchers print as an issue's do, item after item, and the receipt after them when
    // asked. Once recorded, the money stays: an error names the vouchers on paper and those
    // to issue again.
    SaleReport Sell(const SaleOrder& order,
                    const std::function<PaperAnswer(const QString& question)>& ask);

    // The period's report, its closing report when it is closed with its number; a report
    // printed again says so.
    void PrintPeriodReport(const CashierPeriod& period, const QString& empresa,
                           const TPrnDialogoResult& destination, bool secondCopy = false);
    // The open period's vouchers handed in at the counter.
    void PrintHandInReport(const QString& empresa, const TPrnDialogoResult& destination);
    // Records the close and the reset of every counter in one step of the journal, then gives
    // the period it closed; its print is the caller's, after the close stands.
    std::optional<CashierPeriod> Close();
    // Prints the second copies as look shows them and records each one printed, also when a
    // later one fails (and the one under way when a print is interrupted).
    void Reprint(const QVector<PrintedVoucher>& vouchers, const VoucherLook& look,
                 const TPrnDialogoResult& destination);
    void PrintTestPage(const QString& empresa, const TPrnDialogoResult& destination);
    // Asks about a voucher its printer did not confirm, as ask does, and records the answer; at
    // a "Não" it prints again, as look shows it, where choose says (nothing: cancelled).
    Settlement Settle(const UnconfirmedVoucher& print, const VoucherLook& look,
                      const std::function<PaperAnswer(const QString& question)>& ask,
                      const std::function<std::optional<TPrnDialogoResult>()>& choose);

    // Opens the drawer of destination's port printer (nothing for another destination);
    // raises as a print does.
    void OpenDrawer(const TPrnDialogoResult& destination);

    // The last voucher printed in this run, for "Reimprimir Última Ficha".
    const std::optional<PrintedVoucher>& LastVoucher() const { return m_lastVoucher; }
    // Its second copy, as its issue looked.
    void ReprintLast(const TPrnDialogoResult& destination);
    // After an issue: its last voucher printed, which a second copy prints with its time.
    void RememberIssue(const IssueOutcome& outcome);
    // A voucher settled on paper at its series' time, as it looked.
    void RememberVoucher(const PrintedVoucher& voucher, const VoucherLook& look)
    {
        m_lastVoucher = voucher;
        m_lastLook = look;
    }

    // Checks the print set-up, then runs count prints for destination.
    int Run(const TPrnDialogoResult& destination, const PrintWork& work, int count,
            const std::function<void(int position)>& printOne);

private:
    // Before any number is taken: the print set-up and the printer; the paper's warning.
    QString CheckBeforeIssue(const TPrnDialogoResult& destination);
    // What the operator is told of an issue's outcome: its unconfirmed voucher asked about with
    // ask and settled, printed again through runner; which numbers printed and which did not;
    // else nearEnd. The last voucher on paper is remembered.
    IssueReport ReportIssue(const IssueOutcome& outcome,
                            const std::optional<TPrnDialogoResult>& destination,
                            const VoucherRunner& runner,
                            const std::function<PaperAnswer(const QString& question)>& ask,
                            const QString& nearEnd);
    ProductCatalogue& m_catalogue;
    QString m_folder;
    RunnerFor m_runnerFor;
    std::optional<PrintedVoucher> m_lastVoucher;
    VoucherLook m_lastLook;
};
