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

void IssueVouchers(const VoucherJob& job, int& printed)
{
    printed = 0;
    TMemoPrint document;
    document.SetSignature(false);
    const QString productLine = VoucherProductLine(job.produto, job.precoCurrency, job.imprPreco);
    const QString company = UpperCaseAccents(job.empresa);
    const QString computer = UpperCaseAccents(ComputerNameCapitalized());
    const qint64 first = job.firstNumber;
    const qint64 last = job.firstNumber + job.quantity - 1;
    int position = 1;
    for (qint64 number = first; number <= last; ++number, ++position) {
        document.Clear(true);
        document.SetHead1(VoucherNumberText(number, position, job.quantity));
        document.PrintHead(company);
        document.AddFont(14);
        document.AddLine(productLine);
        document.AddFont(8);
        document.PrintFooter(computer);
        document.SetTitle(QStringLiteral("VALE"));
        document.Print();
        ++printed;
    }
}
