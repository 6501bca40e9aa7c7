#include "app/DrawerOperations.h"

#include "app/CashierDocuments.h"
#include "app/VoucherIssue.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/TextUtils.h"
#include "dataset/CashierPeriod.h"
#include "dataset/ProductCatalogue.h"
#include "payment/PaymentMoney.h"
#include "print/PrnConfig.h"
#include "print/TMemoPrint.h"

namespace {

// "A sangria de R$ 50,00 está registrada"
QString RecordedText(const JournalEvent& line)
{
    if (line.kind == JournalKind::Suprimento)
        return QStringLiteral("O suprimento de R$ %1 está registrado")
            .arg(FormatMoney(line.drawer.supplied));
    return QStringLiteral("A sangria de R$ %1 está registrada")
        .arg(FormatMoney(line.drawer.withdrawn));
}

void RequireMoney(qint64 amount, bool zeroToo)
{
    if (amount > PaymentMoney::Largest)
        throw AppError(QStringLiteral("O valor passa de R$ %1, o maior que o caixa registra.")
                           .arg(FormatMoney(PaymentMoney::Largest)));
    if (amount < 0 || (amount == 0 && !zeroToo))
        throw AppError(QStringLiteral("Digite um valor maior que zero."));
}

} // namespace

DrawerOperations::DrawerOperations(ProductCatalogue& catalogue, CashierOperations& operations,
                                   QString folder)
    : m_catalogue(catalogue), m_operations(operations), m_folder(std::move(folder))
{}

StationDrawer DrawerOperations::ThisDrawer() const
{
    return CashierPeriods::Current(m_folder, ClockNow())
        .DrawerOf(ComputerNameCapitalized().toUpper());
}

bool DrawerOperations::Overdraws(qint64 amount) const
{
    return amount > ThisDrawer().Expected();
}

JournalEvent DrawerOperations::Move(JournalKind kind, qint64 amount, const QString& note)
{
    RequireMoney(amount, false);
    JournalEvent::DrawerCash cash;
    if (kind == JournalKind::Suprimento)
        cash.supplied = amount;
    else if (kind == JournalKind::Sangria)
        cash.withdrawn = amount;
    else
        throw AppError(QStringLiteral("Só um suprimento ou uma sangria movimenta o caixa."));
    return m_catalogue.RecordDrawer(kind, cash, note.trimmed());
}

void DrawerOperations::PrintSlip(const JournalEvent& line, const QString& empresa,
                                 const TPrnDialogoResult& destination)
{
    TMemoPrint document;
    BuildDrawerSlip(document, line, empresa);
    PrintWork work;
    const bool supply = line.kind == JournalKind::Suprimento;
    work.title = QStringLiteral("Imprimindo Comprovante");
    work.subjects = QStringList{supply ? QStringLiteral("Suprimento de Caixa")
                                       : QStringLiteral("Sangria de Caixa")};
    work.part.clear();
    try {
        m_operations.Run(destination, work, 1,
                         [&document, &destination](int) { document.Print(destination); });
    } catch (const AppError& error) {
        throw AppError(RecordedText(line) +
                       QStringLiteral(" no movimento, mas o comprovante não foi impresso: ") +
                       error.message());
    }
}

JournalEvent DrawerOperations::Count(qint64 counted)
{
    RequireMoney(counted, true);
    JournalEvent::DrawerCash cash;
    cash.counted = counted;
    return m_catalogue.RecordDrawer(JournalKind::Contagem, cash, QString());
}

void DrawerOperations::OpenDrawer(const TPrnDialogoResult& destination)
{
    if (destination.Destination() != TPrnDialogoResult::Kind::Port)
        throw AppError(QStringLiteral("A gaveta não abriu: só uma impressora numa porta abre a "
                                      "gaveta, e o destino das fichas não é uma delas. Escolha "
                                      "a impressora da gaveta como destino das fichas."));
    CheckPrintSetup(destination);
    m_catalogue.RecordDrawer(JournalKind::Gaveta, {}, QStringLiteral("aberta sem venda pelo menu"));
    try {
        m_operations.OpenDrawer(destination);
    } catch (const AppError& error) {
        throw AppError(QStringLiteral("A gaveta não abriu: %1 A abertura ficou registrada no "
                                      "movimento.")
                           .arg(error.message()));
    }
}
