#include "app/VoucherSettlement.h"

#include "common/AppError.h"
#include "common/Clock.h"
#include "common/TextUtils.h"
#include "dataset/ProductCatalogue.h"
#include "print/TMemoPrint.h"
#include "print/TPrintInterrupted.h"

namespace {

// "A ficha 00004 de PASTEL"
QString VoucherName(const PrintedVoucher& voucher)
{
    return QStringLiteral("A ficha %1 de %2")
        .arg(StrZero(voucher.number, 5), UpperCaseAccents(voucher.series.product.produto));
}

// Ends a message with a full stop unless it already has closing punctuation. Blank text stays
// empty, which lets QuestionText leave out the cause and its blank line.
QString Sentence(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.endsWith(u'.') || trimmed.endsWith(u'?') ||
        trimmed.endsWith(u'!'))
        return trimmed;
    return trimmed + u'.';
}

QString QuestionText(const PrintedVoucher& voucher, const QString& cause)
{
    QString text = Sentence(cause);
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    return text + PaperQuestion(voucher) +
           QStringLiteral("\nSim: ela conta como vendida."
                          "\nNão: ela é impressa de novo, com o mesmo número.");
}

void Record(ProductCatalogue& catalogue, const PrintedVoucher& voucher, bool reissued)
{
    try {
        catalogue.RecordSettled(voucher, reissued);
    } catch (const AppError& error) {
        // The station keeps the line and writes it with its next change.
        throw AppError(QStringLiteral("%1 conta como impressa, mas o registro no movimento não "
                                      "pôde ser gravado agora; ele será gravado na próxima "
                                      "operação deste computador. %2")
                           .arg(VoucherName(voucher), error.message()));
    }
}

} // namespace

QString PaperQuestion(const PrintedVoucher& voucher)
{
    return VoucherName(voucher) + QStringLiteral(" saiu inteira no papel?");
}

QString UnconfirmedLeftText(qsizetype count)
{
    if (count <= 0)
        return QString();
    if (count == 1)
        return QStringLiteral(
            "Há 1 ficha não confirmada pela impressora: confira-a antes em Reimprimir Fichas.");
    return QStringLiteral("Há %1 fichas não confirmadas pela impressora: confira-as antes em "
                          "Reimprimir Fichas.")
        .arg(count);
}

Settlement SettleUnconfirmed(ProductCatalogue& catalogue, const UnconfirmedVoucher& print,
                             const VoucherLook& look, const SettleSteps& steps)
{
    // Recorded with the company it prints, as the issue records it.
    PrintedVoucher voucher = print.voucher;
    voucher.series.empresa = look.CompanyOf(voucher.series);
    QString cause = print.cause;
    QDateTime sent = voucher.series.when;
    std::optional<PrintRoute> route;
    for (;;) {
        switch (steps.ask(QuestionText(voucher, cause))) {
        case PaperAnswer::Later:
            return {};
        case PaperAnswer::Whole:
            Record(catalogue, voucher, false);
            return {Settlement::State::OnPaper, sent};
        case PaperAnswer::NotOnPaper:
            break;
        }
        if (!route)
            route = steps.printer();
        if (!route)
            return {};
        TMemoPrint document;
        document.SetSignature(false);
        sent = ClockNow();
        const TPrnDialogoResult& to = route->destination;
        const VoucherRun run = route->runner(1, [&document, &voucher, &look, &to](int) {
            BuildVoucher(document, voucher, look);
            document.Print(to);
        });
        if (!run.error) {
            Record(catalogue, voucher, true);
            return {Settlement::State::Reissued, sent};
        }
        try {
            std::rethrow_exception(run.error);
        } catch (const TPrintInterrupted& again) {
            // Begun again and not confirmed again: it may be on paper now.
            cause = again.message();
        } catch (const AppError& error) {
            throw AppError(Sentence(error.message()) + u'\n' + VoucherName(voucher) +
                           QStringLiteral(" continua não confirmada: confira-a em Reimprimir "
                                          "Fichas quando a impressora estiver pronta."));
        }
    }
}
