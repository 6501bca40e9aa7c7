#include "app/VoucherIssue.h"

#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/TextUtils.h"
#include "print/PrnConfig.h"
#include "print/TMemoPrint.h"
#include "print/TPrintInterrupted.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QLocale>

QString VoucherNumberText(qint64 number, int position, int count)
{
    return QStringLiteral("VALE N°: ") + StrZero(number, 5) + QStringLiteral(" - ") +
           StrZero(position, 3) + u'/' + StrZero(count, 3);
}

// For example, 12345 becomes (12345 + 50) / 100 = 123 cents, shown as 1 and 23 around the locale's
// decimal point, while 12350 becomes 124 cents.
QString FormatMoney(qint64 currency)
{
    // Ten-thousandths to cents, halves away from zero, in exact integer arithmetic.
    const bool negative = currency < 0;
    // Negated as unsigned because the smallest qint64 has no positive counterpart, and negating it
    // as signed would overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(currency) : quint64(currency);
    const quint64 cents = (magnitude + 50) / 100;
    const QLocale locale;
    QString text = locale.toString(qulonglong(cents / 100)) + locale.decimalPoint() +
                   QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    // The sign is dropped when the amount rounds to nothing: -49 gives 0 cents and no minus, -50
    // gives 1 cent and keeps it.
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

// Expects a negative quantity. Counter 10 with -3 is lowered to 7, so 8 to 10 will be issued
// again; with -1 only number 10 is named.
QString LowerCounterQuestion(const QString& produto, qint64 counter, qint32 quantity)
{
    const QString name = UpperCaseAccents(produto);
    const qint64 lowered = counter + quantity;
    // Numbers start at 1, so a counter that drops below zero does not name zero or negative ones:
    // counter 2 with -5 gives 1 to 2. Counter 0 with -1 gives first = 1, above the counter, so no
    // number comes back and the first question is used.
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

QString LowerCounterQuestion(ProductCatalogue& catalogue, const ProductCatalogue::RowRef& product,
                             qint32 quantity)
{
    catalogue.Refresh();
    const TProductDataSet& data = catalogue.DataSet();
    const int row = data.Follow(product);
    if (row < 0)
        throw AppError(ProductCatalogue::ChangedElsewhereMessage());
    return LowerCounterQuestion(data.Value(row, ProductField::Produto).toString(),
                                data.Value(row, ProductField::Contador).toLongLong(), quantity);
}

QStringList IssueSubject(const ProductCatalogue& catalogue, const ProductCatalogue::RowRef& product)
{
    const TProductDataSet& data = catalogue.DataSet();
    const int row = data.Follow(product);
    if (row < 0)
        return {};
    return {UpperCaseAccents(data.Value(row, ProductField::Produto).toString())};
}

VoucherCode VoucherCodeOf(const QByteArray& codeKey, const PrintedVoucher& voucher)
{
    const VoucherSeries& series = voucher.series;
    return VoucherCode::Make(codeKey, series.issue, voucher.Position(), series.product.id,
                             voucher.number);
}

QByteArray VoucherCodeKey(ProductCatalogue& catalogue)
{
    if (!ReadSetting(SettingsKeys::CodigoFicha))
        return QByteArray();
    return catalogue.CodeKey();
}

void BuildVoucher(TMemoPrint& document, const PrintedVoucher& voucher, const VoucherLook& look,
                  bool secondCopy)
{
    const VoucherSeries& series = voucher.series;
    document.Clear(true);
    document.SetFooterTime(secondCopy ? series.when : QDateTime());
    document.SetHead1(VoucherNumberText(voucher.number, voucher.Position(), series.count));
    if (secondCopy)
        document.SetHead2(QStringLiteral("*** 2ª VIA ***"));
    document.PrintHead(UpperCaseAccents(look.CompanyOf(series)));
    document.AddFont(14);
    // The price is never split: a long description gives way to it.
    const QString description = UpperCaseAccents(series.product.produto);
    document.AddPriceLine(
        description,
        VoucherProductLine(series.product.produto, series.product.precoCurrency, look.imprPreco)
            .mid(description.size()));
    document.AddFont(8);
    // A voucher whose issue the journal does not name has no code the counter could check; a
    // copy carries its first's, of which the counter takes one.
    if (!look.codeKey.isEmpty() && series.issue > 0) {
        const VoucherCode code = VoucherCodeOf(look.codeKey, voucher);
        document.AddBarcode(code.Digits());
        document.AddLineC(code.Grouped());
    }
    document.PrintFooter(UpperCaseAccents(ComputerNameCapitalized()));
    document.SetTitle(QStringLiteral("VALE"));
}

namespace {

// The voucher at position of vouchers, a print of its own.
void PrintVoucher(TMemoPrint& document, const VoucherSeries& vouchers, const VoucherLook& look,
                  int position, const TPrnDialogoResult& destination)
{
    BuildVoucher(document, PrintedVoucher{vouchers, vouchers.Number(position)}, look);
    document.Print(destination);
}

// "00021", "00021 a 00026".
QString NumbersText(qint64 first, qint64 last)
{
    return first == last ? StrZero(first, 5)
                         : StrZero(first, 5) + QStringLiteral(" a ") + StrZero(last, 5);
}

} // namespace

void IssueVouchers(const VoucherSeries& vouchers, const VoucherLook& look, int& printed)
{
    TMemoPrint document;
    document.SetSignature(false);
    const TPrnDialogoResult destination = LoadPrnConfig();
    const VoucherRun run = RunVouchersHere(vouchers.count, [&](int position) {
        PrintVoucher(document, vouchers, look, position, destination);
    });
    printed = run.printed;
    if (run.error)
        std::rethrow_exception(run.error);
}

void ReprintVoucher(const PrintedVoucher& voucher, const VoucherLook& look,
                    const TPrnDialogoResult& destination)
{
    TMemoPrint document;
    document.SetSignature(false);
    BuildVoucher(document, voucher, look, true);
    document.Print(destination);
}

QString IssueStopText(const VoucherSeries& vouchers, int onPaper, bool unconfirmed)
{
    const qint64 first = vouchers.first;
    const qint64 last = vouchers.Last();
    const qint64 pending = first + onPaper; // the first number not on paper
    QStringList parts;
    if (onPaper <= 0)
        parts << QStringLiteral("Nenhuma impressa.");
    else
        parts << (onPaper == 1 ? QStringLiteral("Impressa: %1.") : QStringLiteral("Impressas: %1."))
                     .arg(NumbersText(first, pending - 1));
    qint64 rest = pending;
    if (unconfirmed && rest <= last) {
        parts << QStringLiteral("Não confirmada: %1, a conferir em \"Reimprimir Fichas…\".")
                     .arg(StrZero(rest, 5));
        ++rest;
    }
    if (rest == last)
        parts << QStringLiteral("Não impressa: %1 — emita-a de novo.").arg(StrZero(rest, 5));
    else if (rest < last)
        parts
            << QStringLiteral("Não impressas: %1 — emita-as de novo.").arg(NumbersText(rest, last));
    return parts.join(u' ');
}

QString AfterUnconfirmedText(const IssueOutcome& outcome, bool settled)
{
    QStringList lines;
    if (outcome.unconfirmed && outcome.unconfirmed->voucher.number < outcome.vouchers.Last())
        lines << IssueStopText(outcome.vouchers, outcome.printed + (settled ? 1 : 0), !settled);
    if (!outcome.besides.isEmpty())
        lines << outcome.besides;
    return lines.join(u'\n');
}

IssueOutcome IssueProductVouchers(ProductCatalogue& catalogue,
                                  const ProductCatalogue::RowRef& product, qint32 quantity,
                                  bool print, const VoucherLook& look, const VoucherRunner& runner)
{
    return IssueProductVouchers(catalogue, product, quantity,
                                print ? std::optional(LoadPrnConfig()) : std::nullopt, look,
                                runner);
}

IssueOutcome IssueProductVouchers(ProductCatalogue& catalogue,
                                  const ProductCatalogue::RowRef& product, qint32 quantity,
                                  const std::optional<TPrnDialogoResult>& destination,
                                  const VoucherLook& look, const VoucherRunner& runner)
{
    const bool print = destination.has_value();
    IssueOutcome outcome;
    if (quantity == 0)
        return outcome;
    outcome.look = look;
    // No other station and no crash can give these numbers out again; the key is taken in
    // the same transaction.
    const bool coded = print && quantity > 0 && ReadSetting(SettingsKeys::CodigoFicha);
    const ProductCatalogue::Reservation numbers = catalogue.Reserve(product, quantity, coded);
    outcome.look.codeKey = numbers.codeKey;
    outcome.vouchers = numbers.vouchers;
    // Kept in the journal for their second copies.
    outcome.vouchers.empresa = look.empresa;
    const VoucherSeries& vouchers = outcome.vouchers;
    if (quantity < 0)
        return outcome;
    if (!print) {
        catalogue.RecordOutcome(vouchers, 0, QString(), true);
        return outcome;
    }
    // One document for every voucher, as IssueVouchers prints them.
    TMemoPrint document;
    document.SetSignature(false);
    const VoucherLook& shown = outcome.look;
    // The destination as chosen, for every voucher: the settings may change meanwhile.
    const TPrnDialogoResult to = *destination;
    const VoucherRun run = runner(quantity, [&document, &vouchers, &shown, &to](int position) {
        PrintVoucher(document, vouchers, shown, position, to);
    });
    outcome.printed = run.printed;
    outcome.cancelled = run.cancelled;
    const auto besides = [&outcome](const AppError& error) {
        outcome.besides +=
            (outcome.besides.isEmpty() ? QString() : QStringLiteral("\n")) + error.message();
        const QString before = outcome.error ? outcome.error->message() + u'\n' : QString();
        outcome.error = AppError(before + error.message());
    };
    if (run.cancelled) {
        try {
            catalogue.GiveBack(numbers, outcome.printed);
        } catch (const AppError& writeError) {
            besides(writeError);
        }
    }
    try {
        if (run.error)
            std::rethrow_exception(run.error);
    } catch (const AppError& printError) {
        outcome.error = printError;
        // A voucher whose print had begun may be on paper, its number with it.
        const bool begun = dynamic_cast<const TPrintInterrupted*>(&printError) != nullptr;
        if (begun) {
            PrintedVoucher voucher{vouchers, vouchers.Number(outcome.printed + 1)};
            voucher.series.when = ClockNow();
            outcome.unconfirmed = UnconfirmedVoucher{voucher, printError.message()};
        }
        try {
            catalogue.GiveBack(numbers, outcome.printed + (begun ? 1 : 0));
        } catch (const AppError& writeError) {
            besides(writeError);
        }
    }
    try {
        catalogue.RecordOutcome(vouchers, outcome.printed,
                                outcome.cancelled ? QStringLiteral("Cancelado durante a impressão")
                                : outcome.error   ? outcome.error->message()
                                                  : QString(),
                                outcome.cancelled);
    } catch (const AppError& journalError) {
        besides(journalError);
    }
    return outcome;
}
