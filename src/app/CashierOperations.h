#pragma once

#include "app/PrintProgress.h"
#include "app/VoucherIssue.h"
#include "dataset/CashierPeriod.h"

#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class ProductCatalogue;

// The cashier's operations that print and record, below the windows: the reports, the close,
// the second copies, the test page and the last voucher to copy. Each takes what the operator
// chose (the destination was asked for and saved before) and prints through the one runner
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

    // The period's report, its closing report when it is closed with its number; a report
    // printed again says so.
    void PrintPeriodReport(const CashierPeriod& period, const QString& empresa,
                           bool secondCopy = false);
    // The open period's vouchers handed in at the counter.
    void PrintHandInReport(const QString& empresa);
    // Records the close and the reset of every counter in one step of the journal, then gives
    // the period it closed; its print is the caller's, after the close stands.
    std::optional<CashierPeriod> Close();
    // Prints the second copies as look shows them and records each one printed, also when a
    // later one fails (and the one under way when a print is interrupted).
    void Reprint(const QVector<PrintedVoucher>& vouchers, const VoucherLook& look);
    void PrintTestPage(const QString& empresa);

    // The last voucher printed in this run, for "Reimprimir Última Ficha".
    const std::optional<PrintedVoucher>& LastVoucher() const { return m_lastVoucher; }
    // Its second copy, as its issue looked.
    void ReprintLast();
    // After an issue: its last voucher printed, which a second copy prints with its time.
    void RememberIssue(const IssueOutcome& outcome);
    // A voucher settled on paper at its series' time, as it looked.
    void RememberVoucher(const PrintedVoucher& voucher, const VoucherLook& look)
    {
        m_lastVoucher = voucher;
        m_lastLook = look;
    }

private:
    // Checks the print set-up, then runs count prints for the saved destination.
    int Run(const PrintWork& work, int count, const std::function<void(int position)>& printOne);

    ProductCatalogue& m_catalogue;
    QString m_folder;
    RunnerFor m_runnerFor;
    std::optional<PrintedVoucher> m_lastVoucher;
    VoucherLook m_lastLook;
};
