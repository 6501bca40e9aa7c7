#include "app/CashierDocuments.h"

#include "app/VoucherIssue.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/TextUtils.h"
#include "print/TMemoPrint.h"

#include <QLocale>

namespace {

QString Count(qint64 value)
{
    return QLocale().toString(value);
}

void Finish(TMemoPrint& document, const QString& title)
{
    document.PrintFooter(UpperCaseAccents(ComputerNameCapitalized()));
    document.SetTitle(title);
}

} // namespace

void BuildCounterReport(TMemoPrint& document, const QVector<ReportProduct>& products,
                        const QString& empresa)
{
    document.Clear(true);
    document.SetHead1(QStringLiteral("RELATÓRIO DE FICHAS"));
    document.PrintHead(UpperCaseAccents(empresa));
    qint64 vouchers = 0;
    qint64 total = 0;
    for (const ReportProduct& product : products) {
        qint64 amount = 0;
        if (__builtin_mul_overflow(product.precoCurrency, qint64(product.contador), &amount) ||
            __builtin_add_overflow(total, amount, &total))
            throw AppError(
                QStringLiteral("O valor do relatório é grande demais para ser impresso."));
        vouchers += product.contador;
        document.AddLineL(UpperCaseAccents(product.produto), true);
        document.AddLineX(Count(product.contador) + QStringLiteral(" x ") +
                              FormatMoney(product.precoCurrency),
                          FormatMoney(amount), u'.');
    }
    document.LineTo(lpSingle);
    document.AddLineX(QStringLiteral("TOTAL DE FICHAS"), Count(vouchers), u'.');
    document.AddLineX(QStringLiteral("TOTAL"), QStringLiteral("R$ ") + FormatMoney(total), u'.');
    Finish(document, QStringLiteral("RELATORIO"));
}

void BuildTestPage(TMemoPrint& document, const QString& empresa,
                   const TPrnDialogoResult& destination)
{
    document.Clear(true);
    document.SetHead1(QStringLiteral("PÁGINA DE TESTE"));
    document.PrintHead(UpperCaseAccents(empresa));
    const int width = document.Column();
    document.AddLine(QStringLiteral("NumCol: %1").arg(width));
    if (destination.PrinterType == tiWindows) {
        document.AddLine(QStringLiteral("Impressora: ") + destination.PrinterName);
        document.AddLine(QStringLiteral("Código de página: Unicode"));
    } else {
        document.AddLine(QStringLiteral("Porta: ") + destination.Port);
        // FILE.TXT is read on the computer, a port by the printer itself.
        const bool file = destination.Port.trimmed() == QLatin1String("FILE");
        document.AddLine(QStringLiteral("Código de página: ") +
                         (file ? QStringLiteral("1252") : QStringLiteral("860")));
    }
    document.AddLine(QString());
    document.AddLine(ReplicateStr(QStringLiteral("1234567890"), width / 10 + 1).left(width));
    document.AddLine(QStringLiteral("ÁÀÂÃÉÊÍÓÔÕÚÇ áàâãéêíóôõúç ºª°"));
    document.AddFont(14);
    document.AddLine(QStringLiteral("Fonte de 14 pontos"));
    document.AddFont(8);
    Finish(document, QStringLiteral("TESTE"));
}
