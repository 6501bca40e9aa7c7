#include "app/CashierOperations.h"
#include "common/AppError.h"
#include "dataset/ProductCatalogue.h"

#include <QStringList>

// Each item is issued as an issue of its own; a refusal of the first raises with nothing
// taken, and after it whatever stops the sale is reported with the items left to issue.
SaleReport CashierOperations::Sell(const SaleOrder& order,
                                   const std::function<PaperAnswer(const QString&)>& ask)
{
    SaleReport report;
    const QVector<SaleItem>& items = order.items.Items();
    QStringList warnings;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const SaleItem& item = items[i];
        const auto notIssued = [&items, i](qsizetype from) {
            QStringList names;
            for (qsizetype k = from; k < items.size(); ++k)
                names << QStringLiteral("%1 x %2").arg(items[k].quantity).arg(items[k].produto);
            return names.isEmpty() ? QString()
                                   : QStringLiteral("\nNão emitidos: ") + names.join(u", ") +
                                         QStringLiteral(" — emita-os de novo.");
        };
        try {
            const int row = m_catalogue.DataSet().FindId(item.productId);
            if (row < 0)
                throw AppError(QStringLiteral("O produto \"%1\" não está mais no cadastro: "
                                              "outra estação o excluiu.")
                                   .arg(item.produto));
            const IssueReport issued = Issue(
                {m_catalogue.DataSet().RefAt(row), item.quantity, order.destination, order.look},
                ask);
            report.number = 1;
            report.items.append({item, issued.outcome});
            if (issued.error) {
                report.error = AppError(issued.error->message() + notIssued(i + 1));
                return report;
            }
            if (!issued.warning.isEmpty() && !warnings.contains(issued.warning))
                warnings << issued.warning;
        } catch (const AppError& error) {
            if (report.number == 0)
                throw;
            report.error = AppError(error.message() + notIssued(i));
            return report;
        }
    }
    report.warning = warnings.join(u'\n');
    return report;
}
