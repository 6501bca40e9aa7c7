#include "dataset/VoucherHandIn.h"

#include "common/AppError.h"
#include "common/TextUtils.h"
#include "dataset/CatalogueLock.h"
#include "dataset/VoucherKey.h"
#include "journal/JournalUndo.h"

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
constexpr char Altered = 'A'; // a line about it is not as a station wrote it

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
    // Reserved comes here: the number was set aside but no line tells how its printing ended.
    default:
        return QStringLiteral("sem registro de impressão");
    }
}

// DetailOf writes this label and CodeOf cuts off exactly its length, so both must change together,
// and lines already in the journal carry the present one.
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
    case Verdict::JournalAltered:
        return QStringLiteral("MOVIMENTO ALTERADO");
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
    case Verdict::JournalAltered: {
        const QString check = QStringLiteral("Conferir à mão (%1)").arg(alteredLine);
        return produto.isEmpty() ? check : voucher + u'\n' + check;
    }
    }
    return QString();
}

VoucherHandIn::VoucherHandIn(QString catalogueFile, JournalDisk& disk)
    : m_catalogueFile(std::move(catalogueFile)),
      m_folder(QFileInfo(m_catalogueFile).absolutePath()),
      // Back to the month of the last close, and the month before at least: a voucher sold
      // before a close may still be handed in after it.
      m_follower(disk,
                 {[](JournalKind kind) { return kind == JournalKind::Fechamento; }, MonthsBack, 1},
                 m_folder),
      m_writer(disk, m_folder), m_keys(m_catalogueFile, disk)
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
    m_issues.clear();
    m_bySequence.clear();
    m_byProduct.clear();
    m_byId.clear();
    m_received.clear();
    m_keys.Restart();
    m_receivedAltered.clear();
    m_altered.clear();
    m_interrupted.clear();
    m_lastSequence = 0;
}

void VoucherHandIn::Update(const QDateTime& now)
{
    JournalFollower::News news = m_follower.Update(now);
    if (news.restarted)
        Clear();
    for (const JournalEvent& event : std::as_const(news.events))
        Take(event);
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

VoucherHandIn::Issue VoucherHandIn::ReservedIssue(const JournalEvent& reservation)
{
    Issue issue;
    issue.vouchers.product = reservation.product;
    issue.vouchers.station = reservation.station;
    issue.vouchers.first = reservation.first;
    issue.vouchers.count = reservation.count;
    issue.vouchers.issue = reservation.sequence;
    issue.state.fill(Reserved, reservation.count);
    return issue;
}

void VoucherHandIn::TakeAltered(const JournalEvent& e)
{
    const bool readable = e.kind != JournalKind::Unknown;
    m_altered.append(
        {e.Where(), m_lastSequence, std::numeric_limits<qint64>::max(), readable, e.product.id});
    if (!readable || !e.product.hasId)
        return;
    // What its values still say, to find the voucher it is about; it vouches for nothing.
    const JournalKind kind = e.kind;
    if (kind == JournalKind::Reserva) {
        if (e.sequence <= 0 || e.count <= 0 || e.count > 999)
            return;
        Issue issue = ReservedIssue(e);
        issue.reservationAltered = e.Where();
        // Only a code that holds finds it: not where later outcome lines are looked for.
        m_bySequence[e.sequence].append(int(m_issues.size()));
        m_issues.append(std::move(issue));
    } else if (e.IsSale() || kind == JournalKind::Cancelado || kind == JournalKind::Falha ||
               kind == JournalKind::Devolvido) {
        Issue* issue = IssueOf(e);
        if (!issue)
            return;
        // What a good line said stands; what an altered one may have said is checked by hand.
        for (qint64 n = e.first; n <= e.last; ++n) {
            char& current = issue->state[qsizetype(n - issue->vouchers.first)];
            if (current != Printed && current != GivenBack && current != Reduced)
                current = Altered;
        }
        if (issue->outcomeAltered.isEmpty())
            issue->outcomeAltered = e.Where();
    } else if (kind == JournalKind::Baixa) {
        const std::optional<VoucherCode> code = CodeOf(e);
        // Its product's Id may be what was changed.
        if (code)
            m_receivedAltered.insert({code->issue, code->position, 0}, e.Where());
    }
}

const VoucherHandIn::AlteredLine* VoucherHandIn::AlteredAfter(qint64 sequence,
                                                              qint32 productId) const
{
    for (const AlteredLine& line : m_altered)
        if (line.before >= sequence && (!line.readable || line.productId == productId))
            return &line;
    return nullptr;
}

const VoucherHandIn::AlteredLine* VoucherHandIn::InterruptedAfter(qint64 sequence) const
{
    for (const AlteredLine& line : m_interrupted)
        if (line.before >= sequence)
            return &line;
    return nullptr;
}

const VoucherHandIn::AlteredLine* VoucherHandIn::AlteredAt(qint64 sequence) const
{
    for (const AlteredLine& line : m_altered)
        if (line.before < sequence && sequence < line.after)
            return &line;
    return nullptr;
}

void VoucherHandIn::Take(const JournalEvent& e)
{
    m_keys.Take(e);
    using Standing = JournalEvent::Standing;
    if (e.standing == Standing::Altered) {
        TakeAltered(e);
        return;
    }
    if (e.standing == Standing::Interrupted) {
        m_interrupted.append({e.Where(), m_lastSequence});
        return;
    }
    if (e.standing != Standing::Good)
        return;
    if (e.sequence > m_lastSequence) {
        // The lines altered since the last good one stand before this one.
        for (auto line = m_altered.rbegin(); line != m_altered.rend() && line->after > e.sequence;
             ++line)
            line->after = e.sequence;
        m_lastSequence = e.sequence;
    }
    if (!e.product.hasId)
        return;
    const JournalKind kind = e.kind;
    if (kind == JournalKind::Reserva) {
        if (e.sequence <= 0 || e.count <= 0)
            return;
        Issue issue = ReservedIssue(e);
        const int index = int(m_issues.size());
        m_issues.append(std::move(issue));
        m_bySequence[e.sequence].append(index);
        m_byProduct[qMakePair(e.station, e.product.id)].append(index);
        m_byId[e.product.id].append(index);
    } else if (e.IsSale()) {
        // Printed whole, found whole on paper or printed again: on paper either way.
        Mark(e, Printed);
    } else if (kind == JournalKind::Cancelado) {
        Mark(e, Cancelled);
    } else if (kind == JournalKind::Falha) {
        Mark(e, Unconfirmed);
    } else if (kind == JournalKind::Devolvido) {
        Mark(e, GivenBack);
    } else if (kind == JournalKind::Reduzido) {
        // The lowered numbers print again: the vouchers printed with them before are void.
        for (const int index : m_byId.value(e.product.id)) {
            Issue& issue = m_issues[index];
            const VoucherSeries& vouchers = issue.vouchers;
            for (qint64 n = std::max(e.first, vouchers.first);
                 n <= std::min(e.last, vouchers.Last()); ++n)
                issue.state[qsizetype(n - vouchers.first)] = Reduced;
        }
    } else if (kind == JournalKind::Baixa) {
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
    if (!issue) {
        // Its reservation's line may be the one altered: the code cannot be checked without
        // it, and the counter checks it by hand.
        if (const AlteredLine* line = AlteredAt(code->issue)) {
            answer.verdict = HandInAnswer::Verdict::JournalAltered;
            answer.alteredLine = line->where;
        }
        return answer;
    }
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
    // A genuine voucher whose lines were changed by hand: neither refused nor taken.
    QString altered = issue->reservationAltered;
    if (altered.isEmpty())
        altered = m_receivedAltered.value({code->issue, code->position, 0});
    if (altered.isEmpty() && state == Altered)
        altered = issue->outcomeAltered;
    if (altered.isEmpty() && (state == Reserved || state == Unconfirmed))
        if (const AlteredLine* line = AlteredAfter(code->issue, vouchers.product.id))
            altered = line->where;
    if (!altered.isEmpty()) {
        answer.verdict = HandInAnswer::Verdict::JournalAltered;
        answer.alteredLine = altered;
        return answer;
    }
    if (state != Printed) {
        answer.verdict = HandInAnswer::Verdict::NotPrinted;
        answer.reason = NotPrintedReason(state);
        // Its outcome may have been the write a crash cut short: the operator settles it.
        if (state == Reserved)
            if (const AlteredLine* line = InterruptedAfter(code->issue))
                answer.reason = QStringLiteral("gravação interrompida (%1): confira-a em "
                                               "Reimprimir Fichas")
                                    .arg(line->where);
        return answer;
    }
    JournalEvent event;
    event.when = now;
    event.station = station;
    event.kind = JournalKind::Baixa;
    event.product = vouchers.product;
    event.first = event.last = answer.number;
    event.count = 1;
    event.detail = DetailOf(*code);
    try {
        m_writer.Append({event});
    } catch (const JournalNotFlushed&) {
        // In the file but maybe not on disk: not recorded, so the voucher is taken again.
        try {
            m_writer.Append({JournalUndo::Of(event)});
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
