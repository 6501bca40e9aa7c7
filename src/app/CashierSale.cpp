#include "app/CashierDocuments.h"
#include "app/CashierOperations.h"
#include "common/TextUtils.h"
#include "dataset/ProductCatalogue.h"
#include "print/PrnConfig.h"
#include "print/TMemoPrint.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

namespace {

// What came of an item whose vouchers never began to print.
IssueOutcome NotPrinted(const VoucherSeries& vouchers, const VoucherLook& look)
{
    IssueOutcome outcome;
    outcome.vouchers = vouchers;
    outcome.look = look;
    return outcome;
}

// What the journal keeps of a payment.
JournalEvent::Payment Paid(const SalePayment& payment)
{
    JournalEvent::Payment paid;
    paid.cash = payment.CashKept();
    paid.pix = payment.Amount(PaymentMethod::Pix);
    paid.debit = payment.Amount(PaymentMethod::CartaoDebito);
    paid.credit = payment.Amount(PaymentMethod::CartaoCredito);
    paid.handed = payment.Amount(PaymentMethod::Dinheiro);
    paid.change = payment.Change();
    return paid;
}

// "2 x Pastel, 1 x Caldo de cana": the sale's line in the journal names its items.
QString ItemsText(const QVector<SaleItem>& items)
{
    QStringList parts;
    for (const SaleItem& item : items)
        parts << QStringLiteral("%1 x %2").arg(item.quantity).arg(item.produto);
    return parts.join(QStringLiteral(", "));
}

// "Venda Nº 000007 registrada: o pagamento de R$ 17,00 fica no caixa."
QString KeptText(qint64 number, qint64 total)
{
    return QStringLiteral("Venda Nº %1 registrada: o pagamento de R$ %2 fica no caixa.")
        .arg(StrZero(number, 6), FormatMoney(total));
}

// "PASTEL: Impressas: 00001 a 00002."
QString ItemText(const VoucherSeries& vouchers, int onPaper, bool unconfirmed = false)
{
    return UpperCaseAccents(vouchers.product.produto) + QStringLiteral(": ") +
           IssueStopText(vouchers, onPaper, unconfirmed);
}

} // namespace

SaleReport CashierOperations::Sell(const SaleOrder& order,
                                   const std::function<PaperAnswer(const QString&)>& ask)
{
    SaleReport report;
    const QVector<SaleItem>& items = order.items.Items();
    if (items.isEmpty())
        return report;
    // What the payment window lets through; anything else is no sale to record.
    if (order.payment.Total() != order.items.Total() || !order.payment.Covers())
        throw AppError(
            QStringLiteral("O pagamento de R$ %1 não cobre o total da venda, R$ %2.")
                .arg(FormatMoney(order.payment.Given()), FormatMoney(order.items.Total())));
    const bool print = order.destination.has_value();
    // As an issue's: nothing is taken nor recorded when the vouchers cannot print.
    const QString nearEnd = print ? CheckBeforeIssue(*order.destination) : QString();
    QVector<ProductCatalogue::SaleLine> lines;
    for (const SaleItem& item : items) {
        // A product is found by its Id; one saved without an Id could be any row.
        if (item.productId == 0 || item.quantity <= 0)
            throw AppError(QStringLiteral("O produto %1 não pode ser vendido: grave-o de novo na "
                                          "página \"Cadastro\" e tente novamente.")
                               .arg(UpperCaseAccents(item.produto)));
        lines << ProductCatalogue::SaleLine{{0, true, item.productId}, item.quantity, item.price};
    }
    const JournalEvent::Payment paid = Paid(order.payment);
    const bool coded = print && ReadSetting(SettingsKeys::CodigoFicha);
    const ProductCatalogue::SaleReservation sale =
        m_catalogue.ReserveSale(lines, paid, order.look.empresa, ItemsText(items), coded);
    report.number = sale.number;
    VoucherLook shown = order.look;
    shown.codeKey = sale.codeKey;

    // From here the sale stands: what goes wrong is told, never raised.
    QStringList besides;
    if (order.openDrawer && paid.handed > 0) {
        try {
            OpenDrawer(print ? *order.destination : LoadPrnConfig());
        } catch (const AppError& error) {
            besides << QStringLiteral("A gaveta não abriu: ") + error.message();
        }
    }
    qsizetype stopped = -1;
    QString why;
    int onPaper = 0;
    bool unsettled = false;
    for (qsizetype i = 0; i < items.size() && stopped < 0; ++i) {
        const ProductCatalogue::Reservation& numbers = sale.items[i];
        // What did not print of this item goes back with every item after it, at once: the
        // sale's numbers were taken in one transaction.
        const auto giveBack = [this, &sale, i](int printed) {
            QVector<int> onPaper(sale.items.size() - i, 0);
            onPaper[0] = printed;
            m_catalogue.GiveBack(sale.items.mid(i), onPaper);
        };
        try {
            PrintWork work;
            work.subjects << UpperCaseAccents(numbers.vouchers.product.produto);
            const VoucherRunner runner =
                print ? m_runnerFor(*order.destination, work) : VoucherRunner(RunVouchersHere);
            const IssueOutcome outcome = PrintReservedVouchers(
                m_catalogue, numbers, order.destination, shown, runner, giveBack);
            const IssueReport item =
                ReportIssue(outcome, order.destination, runner, ask, QString());
            report.items << SaleItemOutcome{items[i], outcome};
            if (!print || (!outcome.error && !outcome.unconfirmed && !outcome.cancelled))
                continue;
            stopped = i;
            onPaper = outcome.printed;
            if (outcome.unconfirmed) {
                // The question was asked: its answer stands for the print's error.
                unsettled = item.settlement.state == Settlement::State::Unsettled;
                onPaper += unsettled ? 0 : 1;
                if (!outcome.besides.isEmpty())
                    why = outcome.besides;
            } else {
                why = outcome.error ? outcome.error->message()
                                    : QStringLiteral("Impressão cancelada.");
            }
        } catch (const AppError& error) {
            // Nothing of this item is known to be on paper; its numbers are for the report.
            stopped = i;
            why = error.message();
            report.items << SaleItemOutcome{items[i], NotPrinted(numbers.vouchers, shown)};
        }
    }
    if (!print) {
        // The money is taken and the numbers used: the cashier is told which vouchers to issue.
        QStringList lines{QStringLiteral("O destino foi cancelado: nenhuma ficha da venda foi "
                                         "impressa.")};
        lines << KeptText(sale.number, order.items.Total());
        for (const ProductCatalogue::Reservation& numbers : sale.items)
            lines << ItemText(numbers.vouchers, 0);
        lines += besides;
        report.error = AppError(lines.join(u'\n'));
        return report;
    }
    if (stopped >= 0) {
        // The items after the stop never began: their numbers went back with the stop's.
        for (qsizetype i = stopped + 1; i < items.size(); ++i) {
            VoucherSeries vouchers = sale.items[i].vouchers;
            vouchers.empresa = shown.empresa;
            try {
                m_catalogue.RecordOutcome(vouchers, 0,
                                          QStringLiteral("a impressão da venda parou antes"), true);
            } catch (const AppError& error) {
                besides << error.message();
            }
            report.items << SaleItemOutcome{items[i], NotPrinted(vouchers, shown)};
        }
        QStringList lines;
        if (!why.isEmpty())
            lines << why;
        lines << KeptText(sale.number, order.items.Total());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const VoucherSeries& vouchers = sale.items[i].vouchers;
            if (i < stopped)
                lines << ItemText(vouchers, vouchers.count);
            else if (i == stopped)
                lines << ItemText(vouchers, onPaper, unsettled);
            else
                lines << ItemText(vouchers, 0);
        }
        lines += besides;
        report.error = AppError(lines.join(u'\n'));
        return report;
    }
    if (order.receipt) {
        try {
            TMemoPrint document;
            document.SetSignature(false);
            BuildSaleReceipt(document, sale.number, sale.when, order.items, order.payment,
                             shown.empresa);
            PrintWork work;
            work.title = QStringLiteral("Imprimindo Comprovante");
            work.subjects = QStringList{QStringLiteral("Comprovante da Venda")};
            work.part.clear();
            const TPrnDialogoResult& to = *order.destination;
            Run(to, work, 1, [&document, &to](int) { document.Print(to); });
        } catch (const AppError& error) {
            besides.prepend(
                QStringLiteral(
                    "As fichas da venda Nº %1 foram impressas, mas o comprovante não: %2")
                    .arg(StrZero(sale.number, 6), error.message()));
        }
    }
    if (!besides.isEmpty()) {
        report.error = AppError(besides.join(u'\n'));
        return report;
    }
    report.warning = nearEnd;
    return report;
}

void CashierOperations::OpenDrawer(const TPrnDialogoResult& destination)
{
    // Only a printer on a port drives a drawer; a file or a print job has none.
    if (destination.Destination() != TPrnDialogoResult::Kind::Port)
        return;
    TMemoPrint document;
    document.SetSignature(false);
    document.AddDrawer();
    document.SetTitle(QStringLiteral("GAVETA"));
    PrintWork work;
    work.title = QStringLiteral("Abrindo a Gaveta");
    work.subjects = QStringList{QStringLiteral("Gaveta")};
    work.part.clear();
    Run(destination, work, 1, [&document, &destination](int) { document.Print(destination); });
}
