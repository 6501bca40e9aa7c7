#include "journal/JournalCheck.h"

#include "journal/JournalFieldText.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr quint64 Prime = 1099511628211ULL;
constexpr int MostPendingZeros = 256;

// Prime to the powers 0 to MostPendingZeros: zero bytes only multiply by the prime, so a run
// of them is one multiplication.
constexpr std::array<quint64, MostPendingZeros + 1> PrimePowers = [] {
    std::array<quint64, MostPendingZeros + 1> powers{};
    powers[0] = 1;
    for (size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * Prime;
    return powers;
}();

// FNV-1a over the fields' bytes. The numbers are mostly small or 0: their high zero bytes are
// gathered and applied at once, which gives the same value as one byte after another.
class Hasher
{
public:
    void Bytes(QByteArrayView bytes)
    {
        ApplyZeros();
        for (const char c : bytes)
            Byte(uchar(c));
        Byte(0xFF); // ends the field, so that "ab","c" differs from "a","bc"
    }
    void Number(qint64 value)
    {
        quint64 bits = quint64(value);
        int bytes = 0;
        if (bits != 0) {
            ApplyZeros();
            // Lowest byte first, as the little-endian bytes go.
            for (; bits != 0; bits >>= 8, ++bytes)
                Byte(uchar(bits & 0xFF));
        }
        m_zeros += 8 - bytes;
        if (m_zeros >= MostPendingZeros - 8)
            ApplyZeros();
    }
    quint64 Value() const { return m_hash * PrimePowers[size_t(m_zeros)]; }

private:
    void Byte(uchar c)
    {
        m_hash ^= c;
        m_hash *= Prime;
    }
    void ApplyZeros()
    {
        m_hash *= PrimePowers[size_t(m_zeros)];
        m_zeros = 0;
    }
    quint64 m_hash = 14695981039346656037ULL;
    int m_zeros = 0;
};

constexpr quint64 Modulus = 95428956661682176ULL; // 26^12
// How many lines that failed their check a later line is tried against, to see a swap.
constexpr size_t RememberedFailures = 8;
// The largest number a counter holds; a line beyond it was not written by a station.
constexpr qint64 LargestNumber = 2147483647;

void HashField(Hasher& h, const JournalColumn& column, const JournalEvent& e, const LineValues& v,
               QByteArrayView text)
{
    switch (column.form) {
    case JournalForm::Date:
        h.Number(v.date);
        break;
    case JournalForm::Time:
        h.Number(v.time);
        break;
    case JournalForm::Id:
        h.Number(e.product.hasId ? e.product.id : 0);
        break;
    case JournalForm::Price:
        h.Number(e.product.hasId ? v.cents : 0);
        break;
    case JournalForm::Number:
        h.Number(column.get(e));
        break;
    case JournalForm::Amount:
        h.Number(JournalFieldText::Cents(column.get(e)));
        break;
    case JournalForm::Value:
        h.Number(v.valueCents);
        break;
    case JournalForm::Check:
        break;
    case JournalForm::Kind:
    case JournalForm::Text:
        h.Bytes(text);
        break;
    }
}

} // namespace

namespace JournalCheck {

quint64 ValuesHash(const JournalEvent& e, const LineValues& v,
                   const std::array<QByteArrayView, JournalLayout::MostColumns>& texts,
                   JournalLayout::Layout layout)
{
    Hasher h;
    for (const qsizetype c : layout)
        HashField(h, JournalLayout::Columns[size_t(c)], e, v, texts[size_t(c)]);
    return h.Value();
}

quint64 Mix(quint64 previous, quint64 values)
{
    Hasher h;
    h.Number(qint64(previous));
    h.Number(qint64(values));
    return h.Value() % Modulus;
}

QString Text(quint64 check)
{
    QString text(Letters, u'A');
    for (int i = Letters - 1; i >= 0; --i, check /= 26)
        text[i] = QChar(u'A' + int(check % 26));
    return text;
}

std::optional<quint64> Parse(QByteArrayView text)
{
    if (text.size() != Letters)
        return std::nullopt;
    quint64 check = 0;
    for (const char c : text) {
        if (c < 'A' || c > 'Z')
            return std::nullopt;
        check = check * 26 + quint64(c - 'A');
    }
    return check;
}

bool EndsInCheck(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() < Letters + 1 || line[line.size() - Letters - 1] != ';')
        return false;
    for (char c : line.last(Letters))
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

QString OutOfRange(const JournalEvent& e)
{
    const auto inRange = [](qint64 n) { return n >= 0 && n <= LargestNumber; };
    if (!inRange(e.first) || !inRange(e.last))
        return QStringLiteral("número fora do limite");
    if (e.kind == JournalKind::Unknown)
        return QStringLiteral("evento desconhecido");
    const qint64 span = e.last - e.first + 1;
    const QString mismatch = QStringLiteral("números e quantidade não conferem");
    switch (JournalKinds::Numbers(e.kind)) {
    case JournalNumbers::Span:
        if (e.count <= 0 || e.first < 1 || span != e.count)
            return mismatch;
        break;
    case JournalNumbers::One:
        // One voucher that was not confirmed, settled by the operator.
        if (e.count != 1 || e.first < 1 || e.last != e.first)
            return mismatch;
        break;
    case JournalNumbers::Lowered:
        if (e.count >= 0 || span != -qint64(e.count))
            return mismatch;
        break;
    case JournalNumbers::Raised:
        if (e.count != e.last - e.first)
            return mismatch;
        break;
    case JournalNumbers::Any:
        break;
    }
    if (e.kind == JournalKind::Reduzido ? e.reduced > 0 : e.Value() < 0)
        return QStringLiteral("valor fora do limite");
    if (e.kind == JournalKind::Venda) {
        // What each method took, the cash net of its change: as the sale added them up.
        const JournalEvent::Payment& p = e.paid;
        if (e.sale <= 0 || p.cash < 0 || p.pix < 0 || p.debit < 0 || p.credit < 0 ||
            p.change < 0 || p.handed - p.change != p.cash)
            return QStringLiteral("valores da venda não conferem");
    }
    // A drawer's line holds its own amount, above zero but for a count of an empty drawer;
    // no other line holds any.
    const JournalEvent::DrawerCash& d = e.drawer;
    JournalEvent::DrawerCash own;
    if (e.kind == JournalKind::Suprimento)
        own.supplied = d.supplied;
    else if (e.kind == JournalKind::Sangria)
        own.withdrawn = d.withdrawn;
    else if (e.kind == JournalKind::Contagem)
        own.counted = d.counted;
    if (d != own || d.supplied < 0 || d.withdrawn < 0 || d.counted < 0 ||
        (e.kind == JournalKind::Suprimento && d.supplied == 0) ||
        (e.kind == JournalKind::Sangria && d.withdrawn == 0))
        return QStringLiteral("valores da gaveta não conferem");
    return QString();
}

void Follow(ParsedLines& lines, JournalChain& chain, const OtherReadings& otherReadings)
{
    using Standing = JournalEvent::Standing;
    // Lines cut short wait for the next checked line: passed over by it, they were a write
    // interrupted; followed by a line that does not hold, they are part of an alteration.
    QVector<qsizetype> cutShort;
    // The last lines whose check failed, for a line after them that follows one.
    struct FailedLine
    {
        qsizetype index;
        qint64 sequence;
        quint64 check;
    };
    std::vector<FailedLine> failed;
    const auto settleCutShort = [&](bool interrupted) {
        for (const qsizetype i : std::as_const(cutShort)) {
            JournalEvent& e = lines.events[i];
            e.standing = interrupted ? Standing::Interrupted : Standing::Altered;
            if (interrupted)
                e.why = QStringLiteral("gravação interrompida");
        }
        cutShort.clear();
    };
    for (qsizetype i = 0; i < lines.events.size(); ++i) {
        JournalEvent& e = lines.events[i];
        const LineCheck& line = lines.checks[i];
        if (e.standing == Standing::Altered) {
            if (line.cutShort)
                cutShort << i;
            else
                settleCutShort(false);
            continue;
        }
        if (const QString why = OutOfRange(e); !why.isEmpty()) {
            e.standing = Standing::Altered;
            e.why = why;
        }
        if (!line.checked) {
            settleCutShort(false);
            // Lines before the checks came first; one after them was put in by hand.
            if (chain.lastSequence > 0) {
                e.standing = Standing::Altered;
                e.why = QStringLiteral("linha sem verificação entre linhas verificadas");
            }
            continue;
        }
        // A spelling that reads more ways is rare: only then is the line read again.
        std::optional<std::vector<LineReading>> others;
        const auto holdsAfter = [&](qint64 sequence, quint64 check) {
            if (e.sequence != sequence + 1)
                return false;
            if (line.check == Mix(check, line.valuesHash))
                return true;
            if (!line.otherReadings || !otherReadings)
                return false;
            if (!others)
                others = otherReadings(line.bytes);
            for (const LineReading& other : *others)
                if (line.check == Mix(check, other.valuesHash)) {
                    e.when = other.when;
                    return true;
                }
            return false;
        };
        const bool followsLast = holdsAfter(chain.lastSequence, chain.lastCheck);
        bool follows = followsLast || holdsAfter(chain.goodSequence, chain.goodCheck);
        if (!follows) {
            // After lines swapped, a line follows one that failed before it: that one and
            // those that held between the two are out of their places.
            const auto before =
                std::find_if(failed.rbegin(), failed.rend(),
                             [&](const FailedLine& f) { return holdsAfter(f.sequence, f.check); });
            if (before != failed.rend()) {
                follows = true;
                const QString moved = QStringLiteral("linha fora de ordem (trocada de lugar)");
                lines.events[before->index].why = moved;
                for (qsizetype j = before->index + 1; j < i; ++j) {
                    JournalEvent& between = lines.events[j];
                    if (between.standing == Standing::Good && lines.checks[j].checked) {
                        between.standing = Standing::Altered;
                        between.why = moved;
                    }
                }
                failed.erase(std::prev(before.base()), failed.end());
            }
        }
        settleCutShort(followsLast);
        chain.lastCheck = line.check;
        chain.lastSequence = e.sequence;
        if (!follows) {
            e.standing = Standing::Altered;
            e.why = QStringLiteral("verificação não confere (linha alterada, incluída ou "
                                   "removida)");
            failed.push_back({i, e.sequence, line.check});
            if (failed.size() > RememberedFailures)
                failed.erase(failed.begin());
            continue;
        }
        if (e.standing == Standing::Good) {
            chain.goodCheck = line.check;
            chain.goodSequence = e.sequence;
        }
    }
    // What ends the lines read was the last write.
    settleCutShort(true);
}

} // namespace JournalCheck
