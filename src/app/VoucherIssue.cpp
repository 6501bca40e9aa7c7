#include "app/VoucherIssue.h"

#include "common/AppInfo.h"
#include "common/TextUtils.h"
#include "print/TMemoPrint.h"

#include <QLocale>

QString VoucherNumberText(qint64 number, int position, int count)
{
    return QStringLiteral("VALE N°: ") + StrZero(number, 5) + QStringLiteral(" - ") +
           StrZero(position, 3) + u'/' + StrZero(count, 3);
}

QString FormatMoney(qint64 currency)
{
    // Ten-thousandths to cents, halves away from zero, in exact integer arithmetic.
    const bool negative = currency < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(currency) : quint64(currency);
    const quint64 cents = (magnitude + 50) / 100;
    const QLocale locale;
    QString text = locale.toString(qulonglong(cents / 100)) + locale.decimalPoint() +
                   QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    if (negative && cents != 0)
        text.prepend(locale.negativeSign());
    return text;
}

QString VoucherProductLine(const QString& produto, qint64 precoCurrency, bool imprPreco)
{
    QString line = UpperCaseAccents(produto);
    if (imprPreco)
        line += QStringLiteral("R$ ") + FormatMoney(precoCurrency);
    return line;
}

QString LowerCounterQuestion(const QString& produto, qint64 counter, qint32 quantity)
{
    const QString name = UpperCaseAccents(produto);
    const qint64 lowered = counter + quantity;
    const qint64 first = qMax<qint64>(lowered + 1, 1);
    if (first > counter)
        return QStringLiteral("O contador de %1 passará de %2 para %3. Confirma?")
            .arg(name)
            .arg(counter)
            .arg(lowered);
    if (first == counter)
        return QStringLiteral("O número %1 de %2 voltará a ser emitido. Confirma?")
            .arg(StrZero(counter, 5), name);
    return QStringLiteral("Os números %1 a %2 de %3 voltarão a ser emitidos. Confirma?")
        .arg(StrZero(first, 5), StrZero(counter, 5), name);
}

void BuildVoucher(TMemoPrint& document, const VoucherJob& job, qint64 number, int position,
                  bool secondCopy)
{
    document.Clear(true);
    document.SetHead1(VoucherNumberText(number, position, job.quantity));
    if (secondCopy)
        document.SetHead2(QStringLiteral("*** 2ª VIA ***"));
    document.PrintHead(UpperCaseAccents(job.empresa));
    document.AddFont(14);
    document.AddLine(VoucherProductLine(job.produto, job.precoCurrency, job.imprPreco));
    document.AddFont(8);
    document.PrintFooter(UpperCaseAccents(ComputerNameCapitalized()));
    document.SetTitle(QStringLiteral("VALE"));
}

void IssueVouchers(const VoucherJob& job, int& printed)
{
    printed = 0;
    TMemoPrint document;
    document.SetSignature(false);
    for (int position = 1; position <= job.quantity; ++position) {
        BuildVoucher(document, job, job.firstNumber + position - 1, position);
        document.Print();
        ++printed;
    }
}

void ReprintVoucher(const PrintedVoucher& voucher)
{
    TMemoPrint document;
    document.SetSignature(false);
    BuildVoucher(document, voucher.job, voucher.number, voucher.position, true);
    document.Print();
}
