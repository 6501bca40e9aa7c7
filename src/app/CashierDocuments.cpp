#include "app/CashierDocuments.h"

#include "app/VoucherIssue.h"
#include "common/AppInfo.h"
#include "common/TextUtils.h"
#include "print/PrnConfig.h"
#include "print/TMemoPrint.h"

#include <QLocale>
#include <algorithm>

namespace {

// Follows the application's default locale, so 1234 prints as 1.234 when that is Brazilian
// Portuguese. Voucher numbers go through StrZero instead, as they are labels and not quantities.
QString Count(qint64 value)
{
    return QLocale().toString(value);
}

// Comes after the last body line of each builder, since the footer closes the document.
void Finish(TMemoPrint& document, const QString& title)
{
    document.PrintFooter(UpperCaseAccents(ComputerNameCapitalized()));
    document.SetTitle(title);
}

// Per product, the vouchers handed in at the counter and those still out.
void AddHandIns(TMemoPrint& document, const CashierPeriod& period)
{
    // Summed over all products: 3 and 4 received with 1 and 0 open end as 7 and 1. An empty list
    // would print two zeros, so both callers test handIns first.
    qint64 received = 0;
    qint64 open = 0;
    for (const PeriodHandIns& h : period.handIns) {
        document.AddLineL(UpperCaseAccents(h.produto), true);
        document.AddLineX(QStringLiteral("RECEBIDAS"), Count(h.received), u'.');
        document.AddLineX(QStringLiteral("EM ABERTO"), Count(h.open), u'.');
        received += h.received;
        open += h.open;
    }
    document.LineTo(lpSingle);
    document.AddLineX(QStringLiteral("TOTAL RECEBIDAS"), Count(received), u'.');
    document.AddLineX(QStringLiteral("TOTAL EM ABERTO"), Count(open), u'.');
}

// "SEM FORMA DE PAGAMENTO:           5,00": a label too long for AddLineX's half keeps its
// amount whole.
void AddLongLabel(TMemoPrint& document, const QString& label, const QString& amount)
{
    if (label.size() < document.Column() / 2)
        document.AddLineX(label, amount, u'.');
    else
        document.AddLine(label + u':' + PadLeft(amount, document.Column() - int(label.size()) - 1));
}

// A station's drawer in place of its cash: what should be in it and, with counted, what was.
void AddDrawer(TMemoPrint& document, const StationDrawer& drawer, bool counted)
{
    AddLongLabel(document, QStringLiteral("FUNDO"), FormatMoney(drawer.floats));
    AddLongLabel(document, QStringLiteral("VENDAS EM DINHEIRO"), FormatMoney(drawer.cashSales));
    AddLongLabel(document, QStringLiteral("SANGRIAS"), FormatMoney(drawer.withdrawals));
    AddLongLabel(document, QStringLiteral("DINHEIRO ESPERADO"), FormatMoney(drawer.Expected()));
    if (counted) {
        if (!drawer.counted) {
            AddLongLabel(document, QStringLiteral("DINHEIRO CONTADO"),
                         QStringLiteral("NÃO CONTADO"));
        } else {
            AddLongLabel(document, QStringLiteral("DINHEIRO CONTADO"),
                         FormatMoney(*drawer.counted));
            const qint64 difference = drawer.Difference();
            const QString amount = FormatMoney(difference < 0 ? -difference : difference);
            AddLongLabel(document, QStringLiteral("DIFERENÇA"),
                         difference > 0   ? amount + QStringLiteral(" SOBRA")
                         : difference < 0 ? amount + QStringLiteral(" FALTA")
                                          : amount);
        }
    }
    if (drawer.openings > 0)
        AddLongLabel(document, QStringLiteral("GAVETA ABERTA SEM VENDA"), Count(drawer.openings));
}

// One station's or every station's money, by method; lines that add up to the vouchers'
// total. With a drawer, the station's cash is told as the drawer's.
void AddPayments(TMemoPrint& document, const QString& title, const PeriodPayments& money,
                 const StationDrawer* drawer = nullptr, bool counted = false)
{
    document.AddLineL(title, true);
    const JournalEvent::Payment& paid = money.paid;
    const std::pair<PaymentMethod, qint64> methods[] = {
        {PaymentMethod::Dinheiro, paid.cash},
        {PaymentMethod::Pix, paid.pix},
        {PaymentMethod::CartaoDebito, paid.debit},
        {PaymentMethod::CartaoCredito, paid.credit},
    };
    for (const auto& [method, amount] : methods) {
        if (drawer && method == PaymentMethod::Dinheiro) {
            AddDrawer(document, *drawer, counted);
            continue;
        }
        document.AddLineX(QString::fromUtf8(PaymentMethodInfoOf(method).reportName),
                          FormatMoney(amount), u'.');
    }
    AddLongLabel(document, QStringLiteral("SEM FORMA DE PAGAMENTO"), FormatMoney(money.outside));
    // Paid for and not on paper: what makes the methods more than the vouchers.
    if (const qint64 unprinted = money.PaidUnprinted(); unprinted != 0)
        AddLongLabel(document, QStringLiteral("PAGAS E NÃO IMPRESSAS"), FormatMoney(-unprinted));
}

// text in lines as wide as the document, broken between words, each after indent; a word
// wider than a line is cut.
void AddWrapped(TMemoPrint& document, const QString& indent, const QString& text)
{
    const qsizetype width = std::max<qsizetype>(document.Column() - indent.size(), 1);
    QString line;
    const auto flush = [&] {
        document.AddLineL(indent + line, true);
        line.clear();
    };
    for (QString word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width)
            flush();
        while (word.size() > width) {
            if (!line.isEmpty())
                flush();
            line = word.left(width);
            word = word.mid(width);
            flush();
        }
        if (word.isEmpty())
            continue;
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty() || text.trimmed().isEmpty())
        flush();
}

} // namespace

QString PeriodTime(const QDateTime& when)
{
    // Seconds are cut, not rounded: 08:02:59 prints as 08:02.
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString PeriodText(const CashierPeriod& period)
{
    return QStringLiteral("De %1 a %2").arg(PeriodTime(period.from), PeriodTime(period.to));
}

QString UnprintedReasonText(UnprintedNumbers::Reason reason)
{
    // Without a default case a compiler can warn when a new reason is not handled here. A value
    // outside the three gives an empty text, which leaves the right side of the report line blank.
    switch (reason) {
    case UnprintedNumbers::Reason::Cancelled:
        return QStringLiteral("CANCELADA");
    case UnprintedNumbers::Reason::Unconfirmed:
        return QStringLiteral("NÃO CONFIRMADA");
    case UnprintedNumbers::Reason::NoRecord:
        return QStringLiteral("SEM REGISTRO");
    }
    return QString();
}

void BuildPeriodReport(TMemoPrint& document, const CashierPeriod& period, const QString& empresa,
                       bool secondCopy)
{
    document.Clear(true);
    const bool closing = period.closed && period.closeNumber > 0;
    document.SetHead1(closing ? QStringLiteral("FECHAMENTO DE CAIXA Nº ") +
                                    StrZero(period.closeNumber, 4)
                              : QStringLiteral("RELATÓRIO DE FICHAS"));
    if (secondCopy)
        document.SetHead2(QStringLiteral("*** 2ª VIA ***"));
    document.PrintHead(UpperCaseAccents(empresa));
    document.AddLineL(PeriodText(period), true);
    for (const QString& station : period.Stations()) {
        document.AddLine(QString());
        document.AddLineL(QStringLiteral("ESTAÇÃO ") + station, true);
        for (const PeriodSales& sale : period.sales) {
            if (sale.station != station)
                continue;
            document.AddLineL(UpperCaseAccents(sale.product.produto), true);
            document.AddLineX(Count(sale.vouchers) + QStringLiteral(" x ") +
                                  FormatMoney(sale.product.precoCurrency),
                              FormatMoney(sale.amount), u'.');
        }
        document.AddLineX(QStringLiteral("SUBTOTAL ") + station,
                          FormatMoney(period.StationAmount(station)), u'.');
    }
    document.LineTo(lpSingle);
    document.AddLineX(QStringLiteral("TOTAL DE FICHAS"), Count(period.vouchers), u'.');
    document.AddLineX(QStringLiteral("TOTAL"), QStringLiteral("R$ ") + FormatMoney(period.amount),
                      u'.');
    if (closing)
        document.AddLineX(QStringLiteral("TOTAL GERAL"),
                          QStringLiteral("R$ ") + FormatMoney(period.grandTotal), u'.');
    if (!period.payments.isEmpty() || period.drawerKept) {
        document.LineTo(lpSingle);
        document.AddLineL(QStringLiteral("FORMAS DE PAGAMENTO"), true);
        // A station with only its drawer's lines has no vouchers to pay for.
        QStringList stations;
        for (const PeriodPayments& money : period.payments)
            stations << money.station;
        for (const StationDrawer& drawer : period.drawers)
            if (period.drawerKept && !stations.contains(drawer.station))
                stations << drawer.station;
        std::sort(stations.begin(), stations.end());
        for (const QString& station : std::as_const(stations)) {
            PeriodPayments money{station, {}, 0, 0};
            for (const PeriodPayments& p : period.payments)
                if (p.station == station)
                    money = p;
            const StationDrawer drawer = period.DrawerOf(station);
            AddPayments(document, QStringLiteral("ESTAÇÃO ") + station, money,
                        period.drawerKept ? &drawer : nullptr, period.closed);
        }
        AddPayments(document, QStringLiteral("TODAS AS ESTAÇÕES"), period.AllPayments());
    }
    if (!period.handIns.isEmpty()) {
        document.LineTo(lpSingle);
        document.AddLineL(QStringLiteral("BAIXA DE FICHAS"), true);
        AddHandIns(document, period);
    }
    if (!period.unprinted.isEmpty()) {
        document.LineTo(lpSingle);
        document.AddLineL(QStringLiteral("NÃO IMPRESSAS (FORA DO TOTAL)"), true);
        for (const UnprintedNumbers& numbers : period.unprinted) {
            document.AddLineL(UpperCaseAccents(numbers.product.produto) + QStringLiteral(" - ") +
                                  numbers.station,
                              true);
            const QString range =
                numbers.first == numbers.last
                    ? StrZero(numbers.first, 5)
                    : StrZero(numbers.first, 5) + QStringLiteral(" a ") + StrZero(numbers.last, 5);
            document.AddLineX(range, UnprintedReasonText(numbers.reason), u'.');
        }
    }
    if (!period.reductions.isEmpty()) {
        document.LineTo(lpSingle);
        document.AddLineL(QStringLiteral("REDUZIDO (IMPRESSAS DE NOVO)"), true);
        for (const JournalEvent& r : period.reductions) {
            document.AddLineL(
                UpperCaseAccents(r.product.produto) + QStringLiteral(" - ") + r.station, true);
            document.AddLineX(StrZero(r.first, 5) + QStringLiteral(" a ") + StrZero(r.last, 5),
                              QStringLiteral("REDUZIDO"), u'.');
        }
    }
    if (!period.altered.isEmpty()) {
        document.LineTo(lpSingle);
        document.AddLineL(QStringLiteral("ATENÇÃO: MOVIMENTO ALTERADO"), true);
        document.AddLineL(QStringLiteral("(FORA DO TOTAL)"), true);
        for (const JournalEvent& e : period.altered) {
            AddWrapped(document, QString(), e.Where().toUpper());
            AddWrapped(document, QStringLiteral("  "), e.why);
        }
    }
    if (!period.interrupted.isEmpty()) {
        // A crash cut a write short: what it was to say is for the operator to settle.
        document.LineTo(lpSingle);
        document.AddLineL(QStringLiteral("GRAVAÇÃO INTERROMPIDA"), true);
        document.AddLineL(QStringLiteral("(FORA DO TOTAL)"), true);
        for (const JournalEvent& e : period.interrupted)
            AddWrapped(document, QString(), e.Where().toUpper());
    }
    if (!period.resets.isEmpty() || period.reprints > 0)
        document.LineTo(lpSingle);
    for (const JournalEvent& reset : period.resets)
        document.AddLineL(
            QStringLiteral("ZERADO EM %1 - %2").arg(PeriodTime(reset.when), reset.station), true);
    if (period.reprints > 0)
        document.AddLineX(QStringLiteral("2ª VIAS"), Count(period.reprints), u'.');
    Finish(document, QStringLiteral("RELATORIO"));
}

// Shares AddHandIns with the period report, so both show the same lines and totals for the same
// period. An empty period gets a sentence instead of zero totals.
void BuildHandInReport(TMemoPrint& document, const CashierPeriod& period, const QString& empresa)
{
    document.Clear(true);
    document.SetHead1(QStringLiteral("RELATÓRIO DA BAIXA DE FICHAS"));
    document.PrintHead(UpperCaseAccents(empresa));
    document.AddLineL(PeriodText(period), true);
    document.AddLine(QString());
    if (period.handIns.isEmpty())
        document.AddLineL(QStringLiteral("NENHUMA FICHA RECEBIDA"), true);
    else
        AddHandIns(document, period);
    Finish(document, QStringLiteral("BAIXA"));
}

void BuildSaleReceipt(TMemoPrint& document, qint64 number, const QDateTime& when,
                      const SaleItems& items, const SalePayment& payment, const QString& empresa)
{
    document.Clear(true);
    document.SetFooterTime(when);
    document.SetHead1(QStringLiteral("COMPROVANTE DE VENDA"));
    document.SetHead2(QStringLiteral("VENDA Nº ") + StrZero(number, 6));
    document.PrintHead(UpperCaseAccents(empresa));
    for (const SaleItem& item : items.Items()) {
        document.AddLineL(UpperCaseAccents(item.produto), true);
        document.AddLineX(Count(item.quantity) + QStringLiteral(" x ") + FormatMoney(item.price),
                          FormatMoney(item.Subtotal()), u'.');
    }
    document.LineTo(lpSingle);
    document.AddLineX(QStringLiteral("TOTAL"), QStringLiteral("R$ ") + FormatMoney(items.Total()),
                      u'.');
    for (const PaymentMethodInfo& method : PaymentMethods)
        if (const qint64 amount = payment.Amount(method.method); amount > 0)
            document.AddLineX(QString::fromUtf8(method.reportName), FormatMoney(amount), u'.');
    if (payment.Change() > 0)
        document.AddLineX(QStringLiteral("TROCO"), FormatMoney(payment.Change()), u'.');
    Finish(document, QStringLiteral("COMPROVANTE"));
}

void BuildDrawerSlip(TMemoPrint& document, const JournalEvent& line, const QString& empresa)
{
    const bool supply = line.kind == JournalKind::Suprimento;
    const qint64 amount = supply ? line.drawer.supplied : line.drawer.withdrawn;
    document.Clear(true);
    document.SetSignature(false);
    document.SetFooterTime(line.when);
    document.SetHead1(supply ? QStringLiteral("SUPRIMENTO") : QStringLiteral("SANGRIA"));
    document.PrintHead(UpperCaseAccents(empresa));
    document.AddLineX(QStringLiteral("VALOR"), QStringLiteral("R$ ") + FormatMoney(amount), u'.');
    document.AddLineX(QStringLiteral("ESTAÇÃO"), line.station, u'.');
    document.AddLineX(QStringLiteral("DATA"), line.when.toString(QStringLiteral("dd/MM/yyyy")),
                      u'.');
    document.AddLineX(QStringLiteral("HORA"), line.when.toString(QStringLiteral("HH:mm:ss")), u'.');
    if (!line.detail.isEmpty()) {
        document.AddLine(QString());
        document.AddLineL(QStringLiteral("OBSERVAÇÃO:"));
        // Wrapped, never cut: the note is what the signature vouches for.
        document.AddLineL(line.detail);
    }
    document.AddLine(QString());
    document.AddLine(QString());
    document.AddLineC(ReplicateStr(QStringLiteral("_"), 30), false);
    document.AddLineC(QStringLiteral("ASSINATURA DO CAIXA"), false);
    Finish(document, supply ? QStringLiteral("SUPRIMENTO") : QStringLiteral("SANGRIA"));
}

void BuildTestPage(TMemoPrint& document, const QString& empresa,
                   const TPrnDialogoResult& destination, const QString& printerStatus)
{
    document.Clear(true);
    document.SetHead1(QStringLiteral("PÁGINA DE TESTE"));
    document.PrintHead(UpperCaseAccents(empresa));
    // The same width feeds the NumCol line and the ruler, so the number printed can be checked
    // against the paper.
    const int width = document.Column();
    document.AddLine(QStringLiteral("NumCol: %1").arg(width));
    if (destination.PrinterType == tiWindows) {
        document.AddLine(QStringLiteral("Impressora: ") + destination.PrinterName);
        document.AddLine(QStringLiteral("Código de página: Unicode"));
    } else {
        document.AddLine(QStringLiteral("Porta: ") + destination.Port);
        // On a line of its own: a device path or an address rarely fits beside the port.
        if (const QString target = PortDestination(destination.Port); !target.isEmpty())
            document.AddLine(QStringLiteral("Destino: ") + target);
        // FILE.TXT is read on the computer, a port by the printer itself.
        const bool file = destination.Destination() == TPrnDialogoResult::Kind::FileTxt;
        document.AddLine(QStringLiteral("Código de página: ") +
                         (file ? QStringLiteral("1252") : QStringLiteral("860")));
    }
    if (!printerStatus.isEmpty())
        document.AddLine(QStringLiteral("Estado da impressora: ") + printerStatus);
    document.AddLine(QString());
    // One copy more than the whole tens guarantees enough digits before the cut: a width of 48
    // makes 5 copies, 50 characters, cut to 48, so the ruler ends in 8. A width of 40 also makes 5
    // and ends in 0.
    document.AddLine(ReplicateStr(QStringLiteral("1234567890"), width / 10 + 1).left(width));
    document.AddLine(QStringLiteral("ÁÀÂÃÉÊÍÓÔÕÚÇ áàâãéêíóôõúç ºª°"));
    document.AddFont(14);
    document.AddLine(QStringLiteral("Fonte de 14 pontos"));
    // Back to the small font before Finish, or the footer would follow in 14 points.
    document.AddFont(8);
    Finish(document, QStringLiteral("TESTE"));
}
