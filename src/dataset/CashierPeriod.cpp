#include "dataset/CashierPeriod.h"

#include "common/AppError.h"
#include "common/TextUtils.h"
#include "dataset/VoucherHandIn.h"
#include "journal/Journal.h"
#include "journal/JournalFollower.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <iterator>
#include <optional>

namespace {

// Numbers first to last, both included.
struct Range
{
    qint64 first = 0;
    qint64 last = -1;
    bool Empty() const { return last < first; }
};

// Most issues end in one or two ranges: kept in place, not on the heap.
using Ranges = QVarLengthArray<Range, 2>;

// What remains of ranges once cut is taken out of them.
Ranges Subtract(const Ranges& ranges, const Range& cut)
{
    Ranges left;
    for (const Range& r : ranges) {
        if (cut.Empty() || cut.last < r.first || cut.first > r.last) {
            left << r;
            continue;
        }
        if (r.first < cut.first)
            left << Range{r.first, cut.first - 1};
        if (cut.last < r.last)
            left << Range{cut.last + 1, r.last};
    }
    return left;
}

// One issue's numbers and what the journal has said of them so far.
struct Issue
{
    const JournalEvent* reserved; // in the events the periods are made of
    int period = 0;
    Ranges open; // numbers without any outcome yet
    Ranges givenBack;
};

// A station's product as the journal names it.
struct ProductKey
{
    QString station;
    qint32 id = 0;
    QString produto;
    qint64 precoCurrency = 0; // only where the price matters, as in a sale
    bool operator==(const ProductKey&) const = default;
};

size_t qHash(const ProductKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.station, key.id, key.produto, key.precoCurrency);
}

ProductKey Key(const QString& station, const VoucherProduct& product, bool withPrice = false)
{
    return {station, product.id, product.produto, withPrice ? product.precoCurrency : 0};
}

ProductKey Key(const JournalEvent& e)
{
    return Key(e.station, e.product);
}

void Add(qint64& sum, qint64 value)
{
    if (__builtin_add_overflow(sum, value, &sum))
        throw AppError(QStringLiteral("O valor do relatório é grande demais para ser impresso."));
}

void Add(JournalEvent::Payment& sum, const JournalEvent::Payment& paid)
{
    Add(sum.cash, paid.cash);
    Add(sum.pix, paid.pix);
    Add(sum.debit, paid.debit);
    Add(sum.credit, paid.credit);
    Add(sum.handed, paid.handed);
    Add(sum.change, paid.change);
}

qint64 Amount(qint64 price, qint64 vouchers)
{
    qint64 amount = 0;
    if (__builtin_mul_overflow(price, vouchers, &amount))
        throw AppError(QStringLiteral("O valor do relatório é grande demais para ser impresso."));
    return amount;
}

// Lines taken from the journal's end, as the report names them.
QString CutWhy(qint64 found, qint64 expected)
{
    return QStringLiteral("linhas do fim removidas: última sequência esperada %1, encontrada %2")
        .arg(expected)
        .arg(found);
}

class PeriodBuilder
{
public:
    PeriodBuilder(const QDateTime& now, const std::optional<JournalEnd>& kept)
        : m_now(now), m_kept(kept)
    {
        m_periods.append(CashierPeriod());
        if (kept && kept->close.number > 0)
            m_keptClose = kept->close;
    }

    // Every line but one a crash cut short, before it is taken: where the journal's lines
    // pass the close the record kept.
    void Before(const JournalEvent& e)
    {
        if (e.sequence <= 0)
            return;
        m_lastSequence = std::max(m_lastSequence, e.sequence);
        m_lastFile = e.file;
        m_lastLine = e.line;
        m_trailingInterrupted = 0;
        if (!m_keptClose)
            return;
        if (e.sequence <= m_keptClose->sequence)
            m_sawBeforeClose = true;
        else
            ApplyKeptClose();
    }

    void Take(const JournalEvent& e)
    {
        // A reset or close writes a line per product in one append: only the lines right
        // after its first, each of another product, belong to it.
        const bool continuesChange = m_inChange;
        m_inChange = false;
        CashierPeriod& period = m_periods.last();
        if (!period.from.isValid() && e.kind != JournalKind::Fechamento &&
            e.kind != JournalKind::Reducao)
            period.from = e.when;
        const JournalKind kind = e.kind;
        if (kind != JournalKind::Fechamento)
            m_drawer.Take(e);
        if (kind == JournalKind::Reserva && e.count > 0 && e.last >= e.first) {
            Issue issue{&e, int(m_periods.size() - 1), {Range{e.first, e.last}}, {}};
            m_issues.append(issue);
            m_issuesOf[Key(e)].append(m_issues.size() - 1);
        } else if (kind == JournalKind::Impresso) {
            Issue* issue = Find(e);
            Outcome(issue, e);
            AddSale(period, e);
            for (qint64 number = e.first; number <= e.last && number > 0; ++number)
                period.printed << Voucher(issue, e, number);
        } else if (kind == JournalKind::Cancelado || kind == JournalKind::Falha) {
            Issue* issue = Find(e);
            const bool failed = kind == JournalKind::Falha;
            // The numbers given back print again later; they were never used.
            Ranges used;
            if (Range rest{e.first, e.last}; !rest.Empty())
                used << rest;
            if (issue) {
                Outcome(issue, e);
                for (const Range& back : issue->givenBack)
                    used = Subtract(used, back);
            }
            for (const Range& r : used)
                Unprinted(period, e, r,
                          failed ? UnprintedNumbers::Reason::Unconfirmed
                                 : UnprintedNumbers::Reason::Cancelled);
            // Only the first of a failure's numbers had begun to print.
            if (failed && !used.isEmpty() && used.front().first == e.first && e.first > 0)
                period.unconfirmed << UnconfirmedVoucher{Voucher(issue, e, e.first), e.detail};
        } else if (kind == JournalKind::Confirmado || kind == JournalKind::Reemitido) {
            Settle(period, e);
        } else if (kind == JournalKind::Devolvido) {
            if (Issue* issue = Find(e)) {
                issue->givenBack << Range{e.first, e.last};
                issue->open = Subtract(issue->open, Range{e.first, e.last});
            }
        } else if (kind == JournalKind::Zerado) {
            if (!SameChangeContinued(continuesChange, e))
                period.resets << e;
        } else if (kind == JournalKind::Reimpressao) {
            period.reprints += qMax(e.count, 0);
        } else if (kind == JournalKind::Reduzido) {
            Reduce(period, e);
        } else if (kind == JournalKind::Reducao) {
            // Written with the close, right after its lines: it belongs to the period it
            // ended.
            const qsizetype index = m_periods.size() > 1 ? m_periods.size() - 2 : 0;
            CashierPeriod& closed = m_periods[index];
            closed.closeNumber = e.first;
            closed.grandTotal = CashierPeriods::CloseOf(e).value_or(JournalClose()).grandTotal;
            closed.closeSequence = e.sequence;
            m_lastCloseLine = e.sequence;
            m_lastClosed = index;
            m_closeLine = e;
        } else if (kind == JournalKind::Lacuna) {
            JournalEvent gap = e;
            gap.why = CutWhy(e.first - 1, e.last);
            period.altered << gap;
        } else if (kind == JournalKind::Baixa) {
            HandIn(e);
        } else if (kind == JournalKind::Venda) {
            Add(PaymentsOf(period, e.station).paid, e.paid);
            m_sold.insert(m_periods.size() - 1);
        } else if (kind == JournalKind::Fechamento) {
            m_lastCloseLine = e.sequence;
            if (SameChangeContinued(continuesChange, e)) {
                if (m_lastClosed >= 0)
                    m_periods[m_lastClosed].closeSequence = e.sequence;
                return;
            }
            period.to = e.when;
            period.closed = true;
            period.closeFirstSequence = period.closeSequence = e.sequence;
            m_lastClosed = m_periods.size() - 1;
            EndDrawers(period);
            m_periods.append(CashierPeriod());
        }
    }

    void TakeAltered(const JournalEvent& e) { m_periods.last().altered << e; }
    void TakeInterrupted(const JournalEvent& e)
    {
        m_periods.last().interrupted << e;
        m_interruptedAfter = m_issues.size();
        ++m_trailingInterrupted;
    }

    QVector<CashierPeriod> Finish()
    {
        if (m_keptClose)
            ApplyKeptClose();
        // The record's last line past the journal's, beyond a last line cut short by a crash
        // (that one is named as an interrupted write): lines were taken from the end.
        if (m_kept && m_kept->sequence > m_lastSequence + m_trailingInterrupted) {
            JournalEvent gap;
            gap.kind = JournalKind::Lacuna;
            gap.standing = JournalEvent::Standing::Altered;
            gap.file = m_lastFile;
            gap.line = m_lastLine + 1;
            gap.first = m_lastSequence + 1;
            gap.last = m_kept->sequence;
            gap.why = CutWhy(m_lastSequence, m_kept->sequence);
            m_periods.last().altered << gap;
        }
        // What no station ever said anything of: a station stopped between its reservation
        // and its print.
        // Those of issues before a write cut short by a crash may be on paper: their outcome
        // was that write, and the operator settles them as unconfirmed vouchers.
        for (qsizetype i = 0; i < m_issues.size(); ++i) {
            const Issue& issue = m_issues[i];
            const bool lost = i < m_interruptedAfter;
            CashierPeriod& period = m_periods[issue.period];
            for (const Range& r : issue.open) {
                Unprinted(period, *issue.reserved, r,
                          lost ? UnprintedNumbers::Reason::Unconfirmed
                               : UnprintedNumbers::Reason::NoRecord);
                for (qint64 n = r.first; lost && n <= r.last; ++n)
                    period.unconfirmed
                        << UnconfirmedVoucher{Voucher(&issue, *issue.reserved, n),
                                              QStringLiteral("gravação interrompida")};
            }
        }
        QDateTime lastClose;
        EndDrawers(m_periods.last());
        for (qsizetype p = 0; p < m_periods.size(); ++p)
            CountHandIns(m_periods[p], p);
        for (qsizetype p = 0; p < m_periods.size(); ++p) {
            CashierPeriod& period = m_periods[p];
            if (!m_sold.contains(p) && !period.drawerKept)
                period.payments.clear();
            std::stable_sort(period.payments.begin(), period.payments.end(),
                             [](const PeriodPayments& a, const PeriodPayments& b) {
                                 return a.station < b.station;
                             });
        }
        for (CashierPeriod& period : m_periods) {
            if (!period.to.isValid())
                period.to = m_now;
            // A period without events runs from the close before it.
            if (!period.from.isValid())
                period.from = lastClose.isValid() ? lastClose : period.to;
            lastClose = period.to;
            std::stable_sort(
                period.sales.begin(), period.sales.end(),
                [](const PeriodSales& a, const PeriodSales& b) { return a.station < b.station; });
            std::stable_sort(period.unprinted.begin(), period.unprinted.end(),
                             [](const UnprintedNumbers& a, const UnprintedNumbers& b) {
                                 return a.when < b.when;
                             });
        }
        return m_periods;
    }

private:
    void EndDrawers(CashierPeriod& period)
    {
        period.drawers = m_drawer.Stations();
        period.drawerKept = m_drawer.Kept();
        m_drawer = CashierDrawer();
    }

    // The close the record kept, once the lines read pass it: where its lines are in the
    // journal, the number and grand total are the record's; where none of them is, it ends
    // the period there.
    void ApplyKeptClose()
    {
        const JournalClose kept = *m_keptClose;
        m_keptClose.reset();
        // The record's close came before every line read.
        if (!m_sawBeforeClose)
            return;
        if (m_lastClosed >= 0 && m_lastCloseLine >= kept.firstSequence &&
            m_lastCloseLine <= kept.sequence) {
            CashierPeriod& closed = m_periods[m_lastClosed];
            if (closed.closeNumber != 0 &&
                (closed.closeNumber != kept.number || closed.grandTotal != kept.grandTotal)) {
                JournalEvent differs;
                differs.kind = JournalKind::Reducao;
                differs.standing = JournalEvent::Standing::Altered;
                differs.file = m_closeLine.file;
                differs.line = m_closeLine.line;
                differs.when = closed.to;
                differs.why =
                    QStringLiteral("fechamento Nº %1 com TOTAL GERAL %2 no registro do "
                                   "fim do movimento, Nº %3 com %4 no movimento")
                        .arg(StrZero(kept.number, 4), Journal::MoneyText(kept.grandTotal),
                             StrZero(closed.closeNumber, 4), Journal::MoneyText(closed.grandTotal));
                m_periods.last().altered << differs;
            }
            closed.closeNumber = kept.number;
            closed.grandTotal = kept.grandTotal;
            return;
        }
        CashierPeriod& period = m_periods.last();
        period.to = kept.when.isValid() ? kept.when : m_now;
        period.closed = true;
        period.closeNumber = kept.number;
        period.grandTotal = kept.grandTotal;
        period.closeFirstSequence = kept.firstSequence;
        period.closeSequence = kept.sequence;
        m_lastClosed = m_periods.size() - 1;
        m_lastCloseLine = kept.sequence;
        EndDrawers(period);
        m_periods.append(CashierPeriod());
    }

    // Whether e is one more line of the reset or close the lines before it began; either way
    // the lines after it may continue it.
    bool SameChangeContinued(bool continues, const JournalEvent& e)
    {
        const bool same = continues && e.when == m_change.when && e.station == m_change.station &&
                          e.kind == m_change.kind && !m_changeIds.contains(e.product.id);
        if (!same) {
            m_change = e;
            m_changeIds.clear();
        }
        m_changeIds.insert(e.product.id);
        m_inChange = true;
        return same;
    }

    // The newest issue of this station and product whose numbers hold the event's: one
    // station's issues follow each other, and a newer one only repeats numbers after a reset.
    Issue* Find(const JournalEvent& e)
    {
        const auto open = m_issuesOf.find(Key(e));
        if (open == m_issuesOf.end())
            return nullptr;
        for (qsizetype i = open->size() - 1; i >= 0; --i) {
            Issue& issue = m_issues[open->at(i)];
            if (issue.reserved->first <= e.first && e.last <= issue.reserved->last)
                return &issue;
        }
        return nullptr;
    }

    // The lowered numbers go out again: whatever was said of them before in this period
    // gives way to what is said of them next.
    void Reduce(CashierPeriod& period, const JournalEvent& e)
    {
        period.reductions << e;
        const Range again{e.first, e.last};
        for (Issue& issue : m_issues)
            if (issue.reserved->product.id == e.product.id)
                issue.open = Subtract(issue.open, again);
        QVector<UnprintedNumbers> unprinted;
        for (const UnprintedNumbers& u : std::as_const(period.unprinted)) {
            if (u.product.id != e.product.id) {
                unprinted << u;
                continue;
            }
            for (const Range& r : Subtract(Ranges{Range{u.first, u.last}}, again)) {
                UnprintedNumbers left = u;
                left.first = r.first;
                left.last = r.last;
                unprinted << left;
            }
        }
        period.unprinted = unprinted;
        period.unconfirmed.erase(
            std::remove_if(period.unconfirmed.begin(), period.unconfirmed.end(),
                           [&e](const UnconfirmedVoucher& u) {
                               return u.voucher.series.product.id == e.product.id &&
                                      u.voucher.number >= e.first && u.voucher.number <= e.last;
                           }),
            period.unconfirmed.end());
        if (m_salesOf.size() < m_periods.size())
            m_salesOf.resize(m_periods.size());
        QHash<ProductKey, qsizetype>& index = m_salesOf[m_periods.size() - 1];
        const auto reused = [&](const PrintedVoucher& v) {
            return CashierPeriods::ReducedAgain(v, e.product.id, e.first, e.last);
        };
        for (const PrintedVoucher& v : std::as_const(period.printed)) {
            if (!reused(v))
                continue;
            const auto sale = index.constFind(Key(v.series.station, v.series.product, true));
            if (sale == index.cend())
                continue;
            PeriodSales& s = period.sales[*sale];
            const qint64 price = v.series.product.precoCurrency;
            --s.vouchers;
            s.amount -= price;
            PeriodPayments& money = PaymentsOf(period, v.series.station);
            (v.series.sale > 0 ? money.salesPrinted : money.outside) -= price;
            --period.vouchers;
            period.amount -= price;
        }
        period.printed.erase(std::remove_if(period.printed.begin(), period.printed.end(), reused),
                             period.printed.end());
    }

    void HandIn(const JournalEvent& e)
    {
        const std::optional<VoucherCode> code = VoucherHandIn::CodeOf(e);
        if (!code)
            return;
        m_handedIn.insert({code->issue, e.product.id, e.first});
        if (m_receivedIn.size() < m_periods.size())
            m_receivedIn.resize(m_periods.size());
        ++m_receivedIn[m_periods.size() - 1][e.product.produto];
    }

    // Per product of the period: its vouchers handed in during it, and those it printed that
    // are still out now.
    void CountHandIns(CashierPeriod& period, qsizetype index)
    {
        if (index >= m_receivedIn.size() || m_receivedIn[index].isEmpty())
            return;
        const QHash<QString, qint64>& received = m_receivedIn[index];
        const auto entry = [&period](const QString& produto) -> PeriodHandIns& {
            for (PeriodHandIns& h : period.handIns)
                if (h.produto == produto)
                    return h;
            period.handIns.append({produto, 0, 0});
            return period.handIns.last();
        };
        for (const PrintedVoucher& v : std::as_const(period.printed)) {
            PeriodHandIns& h = entry(v.series.product.produto);
            if (!m_handedIn.contains({v.series.issue, v.series.product.id, v.number}))
                ++h.open;
        }
        for (auto r = received.cbegin(); r != received.cend(); ++r)
            entry(r.key()).received += r.value();
    }

    // An unconfirmed voucher the operator settled: a sale of the station it was issued at,
    // and no longer unconfirmed.
    void Settle(CashierPeriod& period, const JournalEvent& e)
    {
        const auto same = [&e](const QString& station, const VoucherProduct& product) {
            return station == e.station && product.id == e.product.id;
        };
        std::optional<PrintedVoucher> settled;
        for (qsizetype i = period.unconfirmed.size() - 1; i >= 0 && !settled; --i) {
            const PrintedVoucher& v = period.unconfirmed[i].voucher;
            if (same(v.series.station, v.series.product) && v.number == e.first) {
                settled = v;
                period.unconfirmed.remove(i);
            }
        }
        QVector<UnprintedNumbers> unprinted;
        for (const UnprintedNumbers& u : std::as_const(period.unprinted)) {
            if (u.reason != UnprintedNumbers::Reason::Unconfirmed || !same(u.station, u.product) ||
                e.first < u.first || e.first > u.last) {
                unprinted << u;
                continue;
            }
            for (const Range& r :
                 Subtract(Ranges{Range{u.first, u.last}}, Range{e.first, e.first})) {
                UnprintedNumbers left = u;
                left.first = r.first;
                left.last = r.last;
                unprinted << left;
            }
        }
        period.unprinted = unprinted;
        AddSale(period, e);
        PrintedVoucher v = Voucher(Find(e), e, e.first);
        if (settled) {
            v.series.first = settled->series.first;
            v.series.count = settled->series.count;
            // Found on paper: a second copy prints the time it printed.
            if (e.kind == JournalKind::Confirmado)
                v.series.when = settled->series.when;
        }
        period.printed << v;
    }

    void Outcome(Issue* issue, const JournalEvent& e)
    {
        if (!issue)
            return;
        issue->open = Subtract(issue->open, Range{e.first, e.last});
    }

    void AddSale(CashierPeriod& period, const JournalEvent& e)
    {
        const qint64 vouchers = qMax(e.count, 0);
        const qint64 amount = Amount(e.product.precoCurrency, vouchers);
        if (m_salesOf.size() < m_periods.size())
            m_salesOf.resize(m_periods.size());
        QHash<ProductKey, qsizetype>& index = m_salesOf[m_periods.size() - 1];
        const ProductKey key = Key(e.station, e.product, true);
        auto found = index.find(key);
        if (found == index.end()) {
            period.sales.append({e.station, e.product, 0, 0});
            found = index.insert(key, period.sales.size() - 1);
        }
        PeriodSales& sale = period.sales[*found];
        sale.vouchers += vouchers;
        Add(sale.amount, amount);
        PeriodPayments& money = PaymentsOf(period, e.station);
        Add(e.sale > 0 ? money.salesPrinted : money.outside, amount);
        if (e.sale > 0)
            m_sold.insert(m_periods.size() - 1);
        period.vouchers += vouchers;
        Add(period.amount, amount);
    }

    static PrintedVoucher Voucher(const Issue* issue, const JournalEvent& e, qint64 number)
    {
        PrintedVoucher v;
        v.series.product = e.product;
        v.series.station = e.station;
        v.series.empresa = e.empresa;
        v.series.when = e.when;
        v.number = number;
        const qint64 first = issue ? issue->reserved->first : e.first;
        const qint64 count = issue ? issue->reserved->count : e.last - e.first + 1;
        // A voucher prints its place as "001/003": a hand-edited line cannot widen it.
        const qint64 position = std::clamp<qint64>(number - first + 1, 1, 999);
        v.series.first = number - position + 1;
        v.series.count = qint32(std::clamp<qint64>(count, 1, 999));
        v.series.issue = issue ? issue->reserved->sequence : 0;
        v.series.sale = issue ? issue->reserved->sale : e.sale;
        return v;
    }

    static PeriodPayments& PaymentsOf(CashierPeriod& period, const QString& station)
    {
        for (PeriodPayments& p : period.payments)
            if (p.station == station)
                return p;
        period.payments.append(PeriodPayments{station, {}, 0, 0});
        return period.payments.last();
    }

    static void Unprinted(CashierPeriod& period, const JournalEvent& e, const Range& r,
                          UnprintedNumbers::Reason reason)
    {
        period.unprinted.append({reason, e.when, e.station, e.product, r.first, r.last, e.detail});
    }

    QDateTime m_now;
    std::optional<JournalEnd> m_kept;
    std::optional<JournalClose> m_keptClose; // until the lines read pass it
    bool m_sawBeforeClose = false;
    qint64 m_lastCloseLine = 0;  // the running number of the last close's line taken
    qsizetype m_lastClosed = -1; // the period it ended
    JournalEvent m_closeLine;    // the last "Redução" taken
    qint64 m_lastSequence = 0;   // of the last line read, a line cut short aside
    QString m_lastFile;
    qint64 m_lastLine = 0;
    int m_trailingInterrupted = 0;
    QVector<CashierPeriod> m_periods;
    QVector<Issue> m_issues;
    QHash<ProductKey, QVector<qsizetype>> m_issuesOf;
    QVector<QHash<ProductKey, qsizetype>> m_salesOf; // each period's sales by product
    JournalEvent m_change;                           // the first line of the last reset or close
    QSet<qint32> m_changeIds;
    bool m_inChange = false;
    qsizetype m_interruptedAfter = 0; // the issues before the last write cut short
    // Every voucher handed in, by its issue, product and number; and per period, per
    // product, how many were handed in during it.
    struct HandedIn
    {
        qint64 issue = 0;
        qint32 id = 0;
        qint64 number = 0;
        bool operator==(const HandedIn&) const = default;
    };
    friend size_t qHash(const HandedIn& h, size_t seed)
    {
        return qHashMulti(seed, h.issue, h.id, h.number);
    }
    QSet<HandedIn> m_handedIn;
    QVector<QHash<QString, qint64>> m_receivedIn;
    QSet<qsizetype> m_sold; // the periods with a sale
    CashierDrawer m_drawer; // the period's under way
};

bool IsClose(JournalKind kind)
{
    return kind == JournalKind::Fechamento;
}

} // namespace

QStringList CashierPeriod::Stations() const
{
    QStringList stations;
    for (const PeriodSales& s : sales)
        if (!stations.contains(s.station))
            stations << s.station;
    return stations;
}

qint64 CashierPeriod::StationVouchers(const QString& station) const
{
    qint64 vouchers = 0;
    for (const PeriodSales& s : sales)
        if (s.station == station)
            vouchers += s.vouchers;
    return vouchers;
}

PeriodPayments CashierPeriod::AllPayments() const
{
    PeriodPayments all;
    for (const PeriodPayments& p : payments) {
        Add(all.paid, p.paid);
        Add(all.salesPrinted, p.salesPrinted);
        Add(all.outside, p.outside);
    }
    return all;
}

StationDrawer CashierPeriod::DrawerOf(const QString& station) const
{
    for (const StationDrawer& drawer : drawers)
        if (drawer.station == station)
            return drawer;
    StationDrawer none;
    none.station = station;
    return none;
}

qint64 CashierPeriod::StationAmount(const QString& station) const
{
    qint64 amount = 0;
    for (const PeriodSales& s : sales)
        if (s.station == station)
            Add(amount, s.amount);
    return amount;
}

namespace CashierPeriods {

QVector<CashierPeriod> FromEvents(const QVector<JournalEvent>& events, const QDateTime& now,
                                  const std::optional<JournalEnd>& kept)
{
    PeriodBuilder builder(now, kept);
    for (const JournalEvent& e : events) {
        if (e.standing != JournalEvent::Standing::Interrupted)
            builder.Before(e);
        if (e.standing == JournalEvent::Standing::Good)
            builder.Take(e);
        else if (e.standing == JournalEvent::Standing::Altered)
            builder.TakeAltered(e);
        else if (e.standing == JournalEvent::Standing::Interrupted)
            builder.TakeInterrupted(e);
    }
    return builder.Finish();
}

bool ReducedAgain(const PrintedVoucher& voucher, qint32 productId, qint64 first, qint64 last)
{
    return voucher.series.product.id == productId && voucher.number >= first &&
           voucher.number <= last;
}

qint64 ReducedWorth(const CashierPeriod& period, qint32 productId, qint64 first, qint64 last)
{
    qint64 worth = 0;
    for (const PrintedVoucher& v : period.printed)
        if (ReducedAgain(v, productId, first, last))
            Add(worth, -v.series.product.precoCurrency);
    return worth;
}

CashierPeriod Current(const QString& folder, const QDateTime& now, JournalDisk& disk)
{
    // A month's journal is long; this month's last two closes are all it takes when it has
    // them, and only the lines after them are made into events.
    QVector<JournalEvent> events =
        JournalFollower(disk, {IsClose, 12, 0, 2}, folder).Update(now).events;
    // The period open now, and the one before it for an issue under way across its close;
    // the earlier periods of the month are not needed.
    qsizetype start = events.size();
    for (int closes = 0; start > 0 && closes < 2;) {
        --start;
        if (IsClose(events[start].kind) && (start == 0 || !IsClose(events[start - 1].kind)))
            ++closes;
    }
    QVector<CashierPeriod> periods =
        FromEvents(start > 0 ? events.mid(start) : events, now, JournalEndFile::Read(disk, folder));
    return std::move(periods.last());
}

QVector<CashierPeriod> NewestFirst(const QString& folder, const QDateTime& now, int months,
                                   JournalDisk& disk)
{
    QVector<CashierPeriod> periods =
        FromEvents(JournalFollower(disk, {{}, months, 0, 0, true}, folder).Update(now).events, now,
                   JournalEndFile::Read(disk, folder));
    std::reverse(periods.begin(), periods.end());
    return periods;
}

std::optional<JournalClose> CloseOf(const JournalEvent& e)
{
    if (e.kind != JournalKind::Reducao)
        return std::nullopt;
    JournalClose close;
    close.number = e.first;
    const qsizetype total = e.detail.indexOf(GrandTotalLabel());
    if (total >= 0)
        close.grandTotal =
            Journal::ParseMoneyText(QStringView(e.detail).sliced(total + GrandTotalLabel().size()))
                .value_or(0);
    return close;
}

JournalClose LastClose(const QString& folder, const QDateTime& now, JournalDisk& disk)
{
    JournalClose close;
    for (const CashierPeriod& period : NewestFirst(folder, now, 12, disk)) {
        if (period.closed && period.closeNumber > 0) {
            close.number = period.closeNumber;
            close.grandTotal = period.grandTotal;
            close.firstSequence = period.closeFirstSequence;
            close.sequence = period.closeSequence;
            close.when = period.to;
            break;
        }
    }
    return close;
}

} // namespace CashierPeriods
