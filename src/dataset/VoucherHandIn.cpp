#include "dataset/VoucherHandIn.h"

#include "common/AppError.h"
#include "common/TextUtils.h"
#include "dataset/CashierPeriod.h"
#include "dataset/CatalogueLock.h"
#include "dataset/VoucherKey.h"

#include <QFileInfo>
#include <algorithm>

namespace {
// What the journal last said of one voucher of an issue.
constexpr char Reserved = 'R';
constexpr char Printed = 'P';
constexpr char Cancelled = 'C';
constexpr char Unconfirmed = 'F';
constexpr char GivenBack = 'D';
constexpr char Reduced = 'Z';

QString NotPrintedReason(char state)
{
    switch (state) {
    case Cancelled:
        return QStringLiteral("impressão cancelada");
    case Unconfirmed:
        return QStringLiteral("impressão não confirmada");
    case GivenBack:
        return QStringLiteral("número devolvido");
    case Reduced:
        return QStringLiteral("número reduzido e emitido de novo");
    default:
        return QStringLiteral("sem registro de impressão");
    }
}

const QString CodeLabel = QStringLiteral("código ");
} // namespace

QString HandInAnswer::Title() const
{
    switch (verdict) {
    case Verdict::Valid:
        return QStringLiteral("FICHA VÁLIDA");
    case Verdict::AlreadyReceived:
        return QStringLiteral("FICHA JÁ RECEBIDA");
    case Verdict::Invalid:
        return QStringLiteral("FICHA INVÁLIDA");
    case Verdict::NotPrinted:
        return QStringLiteral("FICHA NÃO IMPRESSA");
    }
    return QString();
}

QString HandInAnswer::Detail() const
{
    const QString voucher =
        UpperCaseAccents(produto) + QStringLiteral(" - Nº ") + StrZero(number, 5);
    switch (verdict) {
    case Verdict::Valid:
        return voucher;
    case Verdict::AlreadyReceived:
        return voucher + QStringLiteral("\nRecebida em %1 às %2 na estação %3")
                             .arg(receivedAt.toString(QStringLiteral("dd/MM/yyyy")),
                                  receivedAt.toString(QStringLiteral("HH:mm:ss")), receivedBy);
    case Verdict::Invalid:
        return QStringLiteral("Código alterado, de outro estabelecimento ou digitado errado");
    case Verdict::NotPrinted:
        return voucher + u'\n' + reason;
    }
    return QString();
}

VoucherHandIn::VoucherHandIn(QString catalogueFile)
    : m_catalogueFile(std::move(catalogueFile)),
      m_folder(QFileInfo(m_catalogueFile).absolutePath()), m_keys(m_catalogueFile, false)
{}

QString VoucherHandIn::DetailOf(const VoucherCode& code)
{
    // Letters first: a spreadsheet would make twenty digits a rounded number.
    return CodeLabel + code.Digits();
}

std::optional<VoucherCode> VoucherHandIn::CodeOf(const JournalEvent& handIn)
{
    if (!handIn.detail.startsWith(CodeLabel))
        return std::nullopt;
    return VoucherCode::Parse(QStringView(handIn.detail).sliced(CodeLabel.size()));
}

void VoucherHandIn::Clear()
{
    m_tails.clear();
    m_issues.clear();
    m_bySequence.clear();
    m_byProduct.clear();
    m_byId.clear();
    m_received.clear();
    m_keys.Reset();
}

void VoucherHandIn::ReadFromStart(const QDateTime& now)
{
    Clear();
    // Back to the month of the last close, and the month before at least: a voucher sold
    // before a close may still be handed in after it.
    QVector<QVector<JournalEvent>> months;
    const QDate thisMonth(now.date().year(), now.date().month(), 1);
    for (int back = 0; back < MonthsBack; ++back) {
        JournalTail tail{Journal::FileFor(m_folder, thisMonth.addMonths(-back))};
        Journal::NewLines lines = Journal::ReadNew(tail);
        m_tails.prepend(tail);
        const bool closed =
            std::any_of(lines.events.cbegin(), lines.events.cend(), [](const JournalEvent& e) {
                return e.kind == CashierPeriods::CloseKind();
            });
        months.prepend(std::move(lines.events));
        if (closed && back >= 1)
            break;
    }
    for (const QVector<JournalEvent>& events : std::as_const(months))
        for (const JournalEvent& event : events)
            Take(event);
}

void VoucherHandIn::Update(const QDateTime& now)
{
    if (m_tails.isEmpty()) {
        ReadFromStart(now);
        return;
    }
    const QString current = Journal::FileFor(m_folder, now.date());
    if (m_tails.last().path != current)
        m_tails.append(JournalTail{current});
    for (JournalTail& tail : m_tails) {
        Journal::NewLines lines = Journal::ReadNew(tail);
        if (lines.restarted) {
            ReadFromStart(now);
            return;
        }
        for (const JournalEvent& event : std::as_const(lines.events))
            Take(event);
    }
}

VoucherHandIn::Issue* VoucherHandIn::IssueOf(const JournalEvent& e)
{
    // The newest issue of the station and product that holds the numbers: one station's
    // issues follow each other.
    const auto found = m_byProduct.constFind(qMakePair(e.station, e.product.id));
    if (found == m_byProduct.cend())
        return nullptr;
    for (qsizetype i = found->size() - 1; i >= 0; --i) {
        Issue& issue = m_issues[found->at(i)];
        if (issue.vouchers.first <= e.first && e.last <= issue.vouchers.Last())
            return &issue;
    }
    return nullptr;
}

void VoucherHandIn::Mark(const JournalEvent& e, char state)
{
    Issue* issue = IssueOf(e);
    if (!issue)
        return;
    // Numbers given back stay so: the issue's outcome line, written after, names them too.
    for (qint64 n = e.first; n <= e.last; ++n) {
        char& current = issue->state[qsizetype(n - issue->vouchers.first)];
        if (current != GivenBack)
            current = state;
    }
}

void VoucherHandIn::Take(const JournalEvent& e)
{
    m_keys.Take(e);
    if (e.standing != JournalEvent::Standing::Good || !e.product.hasId)
        return;
    const QString& kind = e.kind;
    if (kind == u"Reserva") {
        if (e.sequence <= 0 || e.count <= 0)
            return;
        Issue issue;
        issue.vouchers.product = e.product;
        issue.vouchers.station = e.station;
        issue.vouchers.first = e.first;
        issue.vouchers.count = e.count;
        issue.vouchers.issue = e.sequence;
        issue.state.fill(Reserved, e.count);
        const int index = int(m_issues.size());
        m_issues.append(std::move(issue));
        m_bySequence[e.sequence].append(index);
        m_byProduct[qMakePair(e.station, e.product.id)].append(index);
        m_byId[e.product.id].append(index);
    } else if (kind == u"Impresso") {
        Mark(e, Printed);
    } else if (kind == u"Cancelado") {
        Mark(e, Cancelled);
    } else if (kind == u"Falha") {
        Mark(e, Unconfirmed);
    } else if (kind == u"Devolvido") {
        Mark(e, GivenBack);
    } else if (kind == u"Reduzido") {
        // The lowered numbers print again: the vouchers printed with them before are void.
        for (const int index : m_byId.value(e.product.id)) {
            Issue& issue = m_issues[index];
            const VoucherSeries& vouchers = issue.vouchers;
            for (qint64 n = std::max(e.first, vouchers.first);
                 n <= std::min(e.last, vouchers.Last()); ++n)
                issue.state[qsizetype(n - vouchers.first)] = Reduced;
        }
    } else if (kind == Kind()) {
        const std::optional<VoucherCode> code = CodeOf(e);
        const ReceiptKey key{code ? code->issue : 0, code ? code->position : 0, e.product.id};
        // The first hand-in stands.
        if (code && !m_received.contains(key))
            m_received.insert(key, Receipt{e.when, e.station});
    }
}

void VoucherHandIn::Prepare(const QDateTime& now)
{
    // The months are read before the lock, which then waits only for their last lines.
    Update(now);
    const CatalogueLock lock(m_catalogueFile);
    Update(now);
    m_key = m_keys.KeyForHandIn(now);
}

HandInAnswer VoucherHandIn::HandIn(const QString& typed, const QDateTime& now,
                                   const QString& station)
{
    HandInAnswer answer;
    const std::optional<VoucherCode> code = VoucherCode::Parse(typed);
    if (!code)
        return answer;
    const CatalogueLock lock(m_catalogueFile);
    Update(now);
    // Looked at on every scan: a key file lost or copied over while the window is open stops
    // the counter as it stops the issues.
    m_key = m_keys.KeyForHandIn(now);
    // Sequences start again only where a month's journal was lost; the check tells the
    // issues apart.
    const Issue* issue = nullptr;
    const QVector<int> candidates = m_bySequence.value(code->issue);
    for (auto i = candidates.crbegin(); i != candidates.crend() && !issue; ++i) {
        const Issue& candidate = m_issues[*i];
        const VoucherSeries& vouchers = candidate.vouchers;
        if (code->position <= vouchers.count &&
            code->Holds(m_key, vouchers.product.id, vouchers.Number(code->position)))
            issue = &candidate;
    }
    if (!issue)
        return answer;
    const VoucherSeries& vouchers = issue->vouchers;
    answer.produto = vouchers.product.produto;
    answer.number = vouchers.Number(code->position);
    answer.position = code->position;
    answer.quantity = vouchers.count;
    const ReceiptKey key{code->issue, code->position, vouchers.product.id};
    if (const auto receipt = m_received.constFind(key); receipt != m_received.cend()) {
        answer.verdict = HandInAnswer::Verdict::AlreadyReceived;
        answer.receivedAt = receipt->when;
        answer.receivedBy = receipt->station;
        return answer;
    }
    const char state = issue->state[code->position - 1];
    if (state != Printed) {
        answer.verdict = HandInAnswer::Verdict::NotPrinted;
        answer.reason = NotPrintedReason(state);
        return answer;
    }
    JournalEvent event;
    event.when = now;
    event.station = station;
    event.kind = Kind();
    event.product = vouchers.product;
    event.first = event.last = answer.number;
    event.count = 1;
    event.detail = DetailOf(*code);
    const QString file = Journal::FileFor(m_folder, now.date());
    try {
        Journal::Append(file, {event});
    } catch (const JournalNotFlushed&) {
        // In the file but maybe not on disk: not recorded, so the voucher is taken again.
        JournalEvent undo = event;
        undo.detail = QStringLiteral("não gravado: ") + event.kind;
        undo.kind = QStringLiteral("Desfeito");
        try {
            Journal::Append(file, {undo});
        } catch (const AppError&) {
        }
        throw;
    }
    m_received.insert(key, Receipt{now, station});
    answer.verdict = HandInAnswer::Verdict::Valid;
    answer.receivedAt = now;
    answer.receivedBy = station;
    return answer;
}
