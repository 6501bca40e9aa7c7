#include "dataset/Journal.h"

#include "common/AppError.h"
#include "common/DataFileLink.h"
#include "common/FileDescriptor.h"
#include "common/Seams.h"
#include "common/SystemError.h"
#include "journal/JournalValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr qint64 MaxJournalBytes = 512LL * 1024 * 1024;
// A journal this large is parsed on two threads.
constexpr qsizetype ParallelReadBytes = 4 * 1024 * 1024;
// How far back from a file's end its last line is looked for.
constexpr qint64 TailBytes = 64 * 1024;
const QByteArray Bom = "\xEF\xBB\xBF";

// How a column's text stands for its value, and what of it the check takes.
enum class Form
{
    Date,   // dd/MM/yyyy of when
    Time,   // HH:mm:ss of when
    Text,   // written as text, never as a formula
    Id,     // the product's Id; empty for none, and then the line has no price
    Price,  // the product's price, with its Id
    Number, // a whole number
    Value,  // what the line is worth, made from the others
    Check,  // the running check, last
};

// One column of the journal: its name in the header, its form and where its value lives in
// an event. Adding a column is its entry in Columns and its member in JournalEvent.
struct Column
{
    std::u16string_view name;
    Form form;
    QString& (*text)(JournalEvent&) = nullptr;    // Text
    qint64 (*get)(const JournalEvent&) = nullptr; // Number
    void (*set)(JournalEvent&, qint64) = nullptr; // Number
    qint64 least = 0;                             // Number: the range a line may hold
    qint64 most = 0;
    bool blankZero = false; // Number: 0 is written as an empty field
};

constexpr qint64 Wide = 999999999999999999LL; // at most 18 digits
constexpr Column TextColumn(std::u16string_view name, QString& (*text)(JournalEvent&))
{
    return {name, Form::Text, text};
}
constexpr Column NumberColumn(std::u16string_view name, qint64 (*get)(const JournalEvent&),
                              void (*set)(JournalEvent&, qint64), qint64 least, qint64 most,
                              bool blankZero)
{
    return {name, Form::Number, nullptr, get, set, least, most, blankZero};
}

// The layout written now, in order; the check is last, so a line torn anywhere fails it.
constexpr std::array Columns{
    Column{u"Data", Form::Date},
    Column{u"Hora", Form::Time},
    TextColumn(u"Estação", [](JournalEvent& e) -> QString& { return e.station; }),
    TextColumn(u"Evento", [](JournalEvent& e) -> QString& { return e.kind; }),
    Column{u"Id", Form::Id},
    TextColumn(u"Produto", [](JournalEvent& e) -> QString& { return e.product.produto; }),
    Column{u"Preço", Form::Price},
    NumberColumn(
        u"Primeiro", [](const JournalEvent& e) { return e.first; },
        [](JournalEvent& e, qint64 n) { e.first = n; }, -Wide, Wide, true),
    NumberColumn(
        u"Último", [](const JournalEvent& e) { return e.last; },
        [](JournalEvent& e, qint64 n) { e.last = n; }, -Wide, Wide, true),
    NumberColumn(
        u"Quantidade", [](const JournalEvent& e) { return qint64(e.count); },
        [](JournalEvent& e, qint64 n) { e.count = qint32(n); }, INT32_MIN, INT32_MAX, false),
    Column{u"Valor", Form::Value},
    TextColumn(u"Detalhe", [](JournalEvent& e) -> QString& { return e.detail; }),
    TextColumn(u"Empresa", [](JournalEvent& e) -> QString& { return e.empresa; }),
    NumberColumn(
        u"IdAnterior", [](const JournalEvent& e) { return qint64(e.previousId); },
        [](JournalEvent& e, qint64 n) { e.previousId = qint32(n); }, INT32_MIN, INT32_MAX, true),
    NumberColumn(
        u"Sequência", [](const JournalEvent& e) { return e.sequence; },
        [](JournalEvent& e, qint64 n) { e.sequence = n; }, -Wide, Wide, false),
    Column{u"Verificação", Form::Check},
};
constexpr qsizetype MostColumns = Columns.size();

// The place of the column named so in Columns; a name that is not there does not compile.
consteval qsizetype ColumnOf(std::u16string_view name)
{
    for (qsizetype i = 0; i < MostColumns; ++i)
        if (Columns[size_t(i)].name == name)
            return i;
    throw "no such column";
}

template <size_t N>
consteval std::array<qsizetype, N> LayoutOf(const std::u16string_view (&names)[N])
{
    std::array<qsizetype, N> layout{};
    for (size_t i = 0; i < N; ++i)
        layout[i] = ColumnOf(names[i]);
    return layout;
}

constexpr qsizetype KindColumn = ColumnOf(u"Evento");
// The months before the checks, by their headers: without the company at first, then with it.
constexpr auto WithoutEmpresa =
    LayoutOf({u"Data", u"Hora", u"Estação", u"Evento", u"Id", u"Produto", u"Preço", u"Primeiro",
              u"Último", u"Quantidade", u"Detalhe"});
constexpr auto WithEmpresa =
    LayoutOf({u"Data", u"Hora", u"Estação", u"Evento", u"Id", u"Produto", u"Preço", u"Primeiro",
              u"Último", u"Quantidade", u"Detalhe", u"Empresa"});
constexpr auto Current = [] {
    std::array<qsizetype, MostColumns> layout{};
    for (qsizetype i = 0; i < MostColumns; ++i)
        layout[size_t(i)] = i;
    return layout;
}();

// A spreadsheet runs a cell that begins so as a formula.
bool LooksLikeFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r' ||
           c == u'\'';
}

QString Quoted(const QString& field)
{
    return u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A line of the journal is one line of the file, whatever its texts hold.
QString OneLine(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(u'\n', u' ')
        .replace(u'\r', u' ');
}

QString TextField(const QString& text)
{
    // Behind an apostrophe a spreadsheet shows it as text; an apostrophe of the text's own
    // is doubled, so that reading takes exactly one away.
    const QString shown = LooksLikeFormula(text) ? u'\'' + text : text;
    if (shown.contains(u';') || shown.contains(u'"') || shown.contains(u'\n') ||
        shown.contains(u'\r'))
        return Quoted(shown);
    return shown;
}

qint64 Cents(qint64 currency)
{
    return (currency + (currency < 0 ? -50 : 50)) / 100;
}

// Ten-thousandths as "1234,50": two decimals, the comma a Brazilian spreadsheet reads.
QString Money(qint64 currency)
{
    const qint64 cents = Cents(currency);
    return QStringLiteral("%1%2,%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(qAbs(cents) / 100)
        .arg(qAbs(cents) % 100, 2, 10, QLatin1Char('0'));
}

// "1234,50", or as a spreadsheet wrote it back, as ten-thousandths; a hand edit's odd number
// is no price.
std::optional<qint64> ParseMoney(QByteArrayView text)
{
    return JournalValues::ParseAmount(text);
}

// A whole number of at most 18 digits, or empty for 0.
std::optional<qint64> ParseNumber(QByteArrayView text)
{
    if (text.isEmpty())
        return 0;
    qsizetype i = text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 18)
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

// The check: FNV-1a over a line's values in column order, then mixed with the check of
// the line before. Not a secret: it shows mistakes and hand edits, not a forger.
class Hasher
{
public:
    void Bytes(QByteArrayView bytes)
    {
        for (const char c : bytes)
            Byte(uchar(c));
        Byte(0xFF); // ends the field, so that "ab","c" differs from "a","bc"
    }
    void Number(qint64 value)
    {
        const quint64 le = qToLittleEndian(quint64(value));
        const auto* p = reinterpret_cast<const uchar*>(&le);
        for (int i = 0; i < 8; ++i)
            Byte(p[i]);
    }
    quint64 Value() const { return m_hash; }

private:
    void Byte(uchar c)
    {
        m_hash ^= c;
        m_hash *= 1099511628211ULL;
    }
    quint64 m_hash = 14695981039346656037ULL;
};

// Twelve capital letters: nothing a spreadsheet takes for a number or a date.
constexpr int CheckLetters = 12;
constexpr quint64 CheckModulus = 95428956661682176ULL; // 26^12

quint64 Mix(quint64 previous, quint64 values)
{
    Hasher h;
    h.Number(qint64(previous));
    h.Number(qint64(values));
    return h.Value() % CheckModulus;
}

QString CheckText(quint64 check)
{
    QString text(CheckLetters, u'A');
    for (int i = CheckLetters - 1; i >= 0; --i, check /= 26)
        text[i] = QChar(u'A' + int(check % 26));
    return text;
}

std::optional<quint64> ParseCheck(QByteArrayView text)
{
    if (text.size() != CheckLetters)
        return std::nullopt;
    quint64 check = 0;
    for (const char c : text) {
        if (c < 'A' || c > 'Z')
            return std::nullopt;
        check = check * 26 + quint64(c - 'A');
    }
    return check;
}

// One line's fields, as views into the file's bytes; a quoted field with a doubled quote is
// kept unescaped in owned.
struct Fields
{
    std::array<QByteArrayView, MostColumns> view;
    std::array<QByteArray, MostColumns> owned;
    qsizetype count = 0;
    bool lastQuoted = false;
};

// Splits one line at its semicolons, quotes as a spreadsheet writes them.
bool SplitLine(QByteArrayView line, Fields& f)
{
    f.count = 0;
    qsizetype at = 0;
    for (;;) {
        if (f.count == qsizetype(f.view.size()))
            return false;
        const qsizetype index = f.count++;
        if (at < line.size() && line[at] == '"') {
            // Quoted: up to the quote that is not doubled.
            qsizetype end = at + 1;
            bool doubled = false;
            for (;;) {
                end = line.indexOf('"', end);
                if (end < 0)
                    return false; // torn inside a quoted field
                if (end + 1 < line.size() && line[end + 1] == '"') {
                    doubled = true;
                    end += 2;
                    continue;
                }
                break;
            }
            const QByteArrayView inner = line.sliced(at + 1, end - at - 1);
            if (doubled) {
                f.owned[index] = inner.toByteArray().replace("\"\"", "\"");
                f.view[index] = f.owned[index];
            } else {
                f.view[index] = inner;
            }
            at = end + 1;
            f.lastQuoted = true;
            if (at == line.size())
                break;
            if (line[at] != ';')
                return false;
            ++at;
        } else {
            const qsizetype end = line.indexOf(';', at);
            f.view[index] = line.sliced(at, (end < 0 ? line.size() : end) - at);
            f.lastQuoted = false;
            if (end < 0)
                break;
            at = end + 1;
        }
    }
    return true;
}

// The journal's texts repeat line after line: each is made once per read.
class TextCache
{
public:
    QString Get(QByteArrayView bytes)
    {
        const std::string_view key(bytes.data(), size_t(bytes.size()));
        const auto found = m_texts.find(key);
        if (found != m_texts.end())
            return found->second;
        QString text = QString::fromUtf8(bytes);
        // The key must outlive the cache: bytes that are not the file's own are kept here.
        m_keep.push_back(bytes.toByteArray());
        const std::string_view kept(m_keep.back().constData(), size_t(m_keep.back().size()));
        m_texts.emplace(kept, text);
        return text;
    }

private:
    std::unordered_map<std::string_view, QString> m_texts;
    std::deque<QByteArray> m_keep;
};

// Local date and time, the offset from UTC looked up once per hour: the C library's local
// time is slow to ask a hundred thousand times.
class LocalTimes
{
public:
    QDateTime Get(const QDate& day, const QTime& time)
    {
        const qint64 hour = day.toJulianDay() * 24 + time.hour();
        auto found = m_offsets.find(hour);
        if (found == m_offsets.end()) {
            const int start = QDateTime(day, QTime(time.hour(), 0)).offsetFromUtc();
            const int end = QDateTime(day, QTime(time.hour(), 59, 59)).offsetFromUtc();
            // An hour in which the clock changes is asked line by line.
            found =
                m_offsets
                    .emplace(hour, start == end ? std::optional<int>(start) : std::optional<int>())
                    .first;
        }
        if (!found->second)
            return QDateTime(day, time);
        return QDateTime(day, time, Qt::OffsetFromUTC, *found->second);
    }

private:
    std::unordered_map<qint64, std::optional<int>> m_offsets;
};

// A line's values read another way than the first, as a spreadsheet's spelling allows
// ("02/01/27" is also 1 February; "08:02" any second of that minute).
struct OtherReading
{
    quint64 valuesHash = 0;
    QDateTime when;
};

// What one line says, with what its check needs.
struct LineCheck
{
    bool checked = false; // carries a running number and a check
    quint64 check = 0;
    quint64 valuesHash = 0;
    // The spelling of its date or time reads more than one way: the check chooses. Its bytes
    // are the file's, which outlive the check of the line.
    bool otherReadings = false;
    QByteArrayView bytes;
};

struct ParsedLine
{
    JournalEvent event;
    LineCheck line;
};

// The lines of a chunk of a file, kept side by side: a month's events are many.
struct ParsedLines
{
    QVector<JournalEvent> events;
    QVector<LineCheck> checks;
};

int DateValue(const QDate& day)
{
    return day.year() * 10000 + day.month() * 100 + day.day();
}

int TimeValue(const QTime& time)
{
    return time.hour() * 10000 + time.minute() * 100 + time.second();
}

// The writer's and the reader's one way to hash a line's values.
struct LineValues
{
    int date = 0; // yyyymmdd
    int time = 0; // hhmmss
    qint64 cents = 0;
    qint64 valueCents = 0;
};

void HashField(Hasher& h, const Column& column, const JournalEvent& e, const LineValues& v,
               QByteArrayView text)
{
    switch (column.form) {
    case Form::Date:
        h.Number(v.date);
        break;
    case Form::Time:
        h.Number(v.time);
        break;
    case Form::Id:
        h.Number(e.product.hasId ? e.product.id : 0);
        break;
    case Form::Price:
        h.Number(e.product.hasId ? v.cents : 0);
        break;
    case Form::Number:
        h.Number(column.get(e));
        break;
    case Form::Value:
        h.Number(v.valueCents);
        break;
    case Form::Check:
        break;
    case Form::Text:
        h.Bytes(text);
        break;
    }
}

// The hash of a line's values in column order; texts: the text columns' UTF-8 as written,
// before any quoting.
quint64 ValuesHash(const JournalEvent& e, const LineValues& v,
                   const std::array<QByteArrayView, MostColumns>& texts)
{
    Hasher h;
    for (qsizetype c = 0; c < MostColumns; ++c)
        HashField(h, Columns[size_t(c)], e, v, texts[size_t(c)]);
    return h.Value();
}

class LineReader
{
public:
    // False when the line is not a whole line of the journal. others gets the other readings
    // of a checked line, as its spelling allows them.
    bool Parse(QByteArrayView line, ParsedLine& out, std::vector<OtherReading>* others = nullptr)
    {
        if (!SplitLine(line, m_fields))
            return false;
        const qsizetype* layout = nullptr;
        if (m_fields.count == qsizetype(Current.size()))
            layout = Current.data();
        else if (m_fields.count == qsizetype(WithEmpresa.size()))
            layout = WithEmpresa.data();
        else if (m_fields.count == qsizetype(WithoutEmpresa.size()))
            layout = WithoutEmpresa.data();
        else
            return false;
        const bool checked = layout == Current.data();
        // Before the checks the last field was always quoted: without its quote, torn.
        if (!checked && !m_fields.lastQuoted)
            return false;

        JournalEvent& e = out.event;
        e = JournalEvent();
        out.line.checked = checked;
        QByteArrayView date, time, preco, value;
        std::array<QByteArrayView, MostColumns> text{};
        for (qsizetype i = 0; i < m_fields.count; ++i) {
            const qsizetype c = layout[i];
            const Column& column = Columns[size_t(c)];
            QByteArrayView v = m_fields.view[size_t(i)];
            switch (column.form) {
            case Form::Date:
                date = v;
                break;
            case Form::Time:
                time = v;
                break;
            case Form::Price:
                preco = v;
                break;
            case Form::Value:
                value = v;
                break;
            case Form::Check: {
                const std::optional<quint64> check = ParseCheck(v);
                if (!check)
                    return false;
                out.line.check = *check;
                break;
            }
            case Form::Text:
                if (checked && v.startsWith('\''))
                    v = v.sliced(1);
                text[size_t(c)] = v;
                column.text(e) = m_texts.Get(v);
                break;
            case Form::Id: {
                const std::optional<qint64> id = ParseNumber(v);
                if (!id || *id < INT32_MIN || *id > INT32_MAX)
                    return false;
                e.product.hasId = !v.isEmpty();
                e.product.id = qint32(*id);
                break;
            }
            case Form::Number: {
                const std::optional<qint64> number = ParseNumber(v);
                if (!number || *number < column.least || *number > column.most)
                    return false;
                column.set(e, *number);
                break;
            }
            }
        }

        LineValues values;
        const JournalValues::Dates days = JournalValues::ParseDate(date);
        const std::optional<JournalValues::TimeOfDay> hour = JournalValues::ParseTime(time);
        if (days.count == 0 || !hour)
            return false;
        const QDate day = days.candidates[0];
        e.when = m_times.Get(day, hour->time);
        values.date = DateValue(day);
        values.time = TimeValue(hour->time);
        if (e.product.hasId) {
            const std::optional<qint64> price = ParseMoney(preco);
            if (!price)
                return false;
            e.product.precoCurrency = *price;
            values.cents = Cents(*price);
        }
        if (checked) {
            const std::optional<qint64> worth = ParseMoney(value);
            if (!worth)
                return false;
            values.valueCents = Cents(*worth);
            out.line.valuesHash = ValuesHash(e, values, text);
            out.line.otherReadings = days.count > 1 || !hour->seconds;
            out.line.bytes = line;
            if (others)
                AddOtherReadings(days, *hour, e, values, text, *others);
        }
        return true;
    }

private:
    // Every other date and time the spelling may mean, for the check to choose from.
    void AddOtherReadings(const JournalValues::Dates& days, const JournalValues::TimeOfDay& hour,
                          const JournalEvent& e, LineValues values,
                          const std::array<QByteArrayView, MostColumns>& text,
                          std::vector<OtherReading>& others)
    {
        const int seconds = hour.seconds ? 1 : 60;
        for (int d = 0; d < days.count; ++d)
            for (int s = 0; s < seconds; ++s) {
                if (d == 0 && s == 0)
                    continue;
                const QDate day = days.candidates[size_t(d)];
                const QTime time = hour.time.addSecs(s);
                values.date = DateValue(day);
                values.time = TimeValue(time);
                others.push_back({ValuesHash(e, values, text), m_times.Get(day, time)});
            }
    }

    Fields m_fields;
    TextCache m_texts;
    LocalTimes m_times;
};

// The numbers of a line must be what a station writes: in range, and as many as it says.
QString OutOfRange(const JournalEvent& e)
{
    const auto inRange = [](qint64 n) { return n >= 0 && n <= Journal::LargestNumber; };
    if (!inRange(e.first) || !inRange(e.last))
        return QStringLiteral("número fora do limite");
    const QString& k = e.kind;
    const qint64 span = e.last - e.first + 1;
    if (k == u"Reserva" || k == u"Impresso" || k == u"Cancelado" || k == u"Falha" ||
        k == u"Devolvido" || k == u"Reimpressão" || k == u"Baixa") {
        if (e.count <= 0 || e.first < 1 || span != e.count)
            return QStringLiteral("números e quantidade não conferem");
    } else if (k == u"Confirmado" || k == u"Reemitido") {
        // One voucher that was not confirmed, settled by the operator.
        if (e.count != 1 || e.first < 1 || e.last != e.first)
            return QStringLiteral("números e quantidade não conferem");
    } else if (k == u"Reduzido") {
        if (e.count >= 0 || span != -qint64(e.count))
            return QStringLiteral("números e quantidade não conferem");
    } else if (k == u"Elevado") {
        if (e.count != e.last - e.first)
            return QStringLiteral("números e quantidade não conferem");
    } else if (k == u"Zerado" || k == u"Fechamento" || k == u"Redução" || k == u"Alterado" ||
               k == u"Desfeito") {
    } else {
        return QStringLiteral("evento desconhecido");
    }
    if (e.Value() < 0)
        return QStringLiteral("valor fora do limite");
    return QString();
}

// Whether a line ends in a check field (";" and twelve capitals), as every line since the
// checks does.
bool EndsInCheck(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() < CheckLetters + 1 || line[line.size() - CheckLetters - 1] != ';')
        return false;
    for (char c : line.last(CheckLetters))
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

// The lines of a chunk of a file, appended to lines: the number of its first line in the file
// is given. Room for expected lines more is made first.
void ParseLines(QByteArrayView text, const QString& name, qint64 firstLine, qsizetype expected,
                ParsedLines& lines)
{
    lines.events.reserve(lines.events.size() + expected);
    lines.checks.reserve(lines.checks.size() + expected);
    LineReader reader;
    ParsedLine parsed;
    qsizetype at = 0;
    for (qint64 number = firstLine; at < text.size(); ++number) {
        qsizetype end = text.indexOf('\n', at);
        // The months before the checks kept a line end inside a quoted detail: a line with
        // an open quote goes on with the next, when that one closes it. A line that ends in
        // its check never does.
        if (end >= 0 && !EndsInCheck(text.sliced(at, end - at)) &&
            text.sliced(at, end - at).count('"') % 2 == 1) {
            const qsizetype next = text.indexOf('\n', end + 1);
            const qsizetype nextEnd = next < 0 ? text.size() : next;
            if (text.sliced(end + 1, nextEnd - end - 1).count('"') % 2 == 1) {
                end = next;
                ++number;
            }
        }
        qsizetype length = (end < 0 ? text.size() : end) - at;
        if (length > 0 && text[at + length - 1] == '\r')
            --length;
        const QByteArrayView line = text.sliced(at, length);
        at = end < 0 ? text.size() : end + 1;
        if (line.trimmed().isEmpty())
            continue;
        if (!reader.Parse(line, parsed)) {
            // A last line still being written is no line yet.
            if (end < 0)
                break;
            parsed = ParsedLine();
            parsed.event.standing = JournalEvent::Standing::Altered;
            parsed.event.why = QStringLiteral("linha ilegível ou incompleta");
        }
        parsed.event.file = name;
        parsed.event.line = number;
        lines.events << std::move(parsed.event);
        lines.checks << parsed.line;
    }
}

// A month's journal is parsed in two halves at once, split at a line's end. The first half
// goes straight where the whole file's lines will be, so that only the second half moves.
ParsedLines ParseInParallel(QByteArrayView text, const QString& name, qint64 firstLine)
{
    ParsedLines lines;
    qsizetype half = text.size() >= ParallelReadBytes ? text.indexOf('\n', text.size() / 2) : -1;
    if (half < 0) {
        ParseLines(text, name, firstLine, text.count('\n') + 1, lines);
        return lines;
    }
    half += 1;
    const qsizetype firstLines = text.first(half).count('\n');
    const qsizetype secondLines = text.sliced(half).count('\n') + 1;
    std::future<ParsedLines> second = std::async(std::launch::async, [=] {
        ParsedLines rest;
        ParseLines(text.sliced(half), name, firstLine + firstLines, secondLines, rest);
        return rest;
    });
    ParseLines(text.first(half), name, firstLine, firstLines + secondLines, lines);
    ParsedLines rest = second.get();
    std::move(rest.events.begin(), rest.events.end(), std::back_inserter(lines.events));
    lines.checks += rest.checks;
    return lines;
}

// Follows the check from line to line. A line holds when it follows the last line that
// held, or the line right before it: a line put in by hand fails alone, and after a line
// taken out only the next one fails.
void Verify(ParsedLines& lines, JournalChain& chain)
{
    std::optional<LineReader> again;
    for (qsizetype i = 0; i < lines.events.size(); ++i) {
        JournalEvent& e = lines.events[i];
        const LineCheck& line = lines.checks[i];
        if (e.standing == JournalEvent::Standing::Altered)
            continue;
        if (const QString why = OutOfRange(e); !why.isEmpty()) {
            e.standing = JournalEvent::Standing::Altered;
            e.why = why;
        }
        if (!line.checked) {
            // Lines before the checks came first; one after them was put in by hand.
            if (chain.lastSequence > 0) {
                e.standing = JournalEvent::Standing::Altered;
                e.why = QStringLiteral("linha sem verificação entre linhas verificadas");
            }
            continue;
        }
        bool followsGood = e.sequence == chain.goodSequence + 1 &&
                           line.check == Mix(chain.goodCheck, line.valuesHash);
        bool followsLast = e.sequence == chain.lastSequence + 1 &&
                           line.check == Mix(chain.lastCheck, line.valuesHash);
        // A spelling that reads more than one way means what its check holds for. Rare, so
        // the line is read again for them.
        if (!followsGood && !followsLast && line.otherReadings) {
            if (!again)
                again.emplace();
            std::vector<OtherReading> others;
            ParsedLine parsed;
            again->Parse(line.bytes, parsed, &others);
            for (const OtherReading& other : others) {
                followsGood = e.sequence == chain.goodSequence + 1 &&
                              line.check == Mix(chain.goodCheck, other.valuesHash);
                followsLast = e.sequence == chain.lastSequence + 1 &&
                              line.check == Mix(chain.lastCheck, other.valuesHash);
                if (followsGood || followsLast) {
                    e.when = other.when;
                    break;
                }
            }
        }
        chain.lastCheck = line.check;
        chain.lastSequence = e.sequence;
        if (!followsGood && !followsLast) {
            e.standing = JournalEvent::Standing::Altered;
            e.why = QStringLiteral("verificação não confere (linha alterada, incluída ou "
                                   "removida)");
            continue;
        }
        if (e.standing == JournalEvent::Standing::Good) {
            chain.goodCheck = line.check;
            chain.goodSequence = e.sequence;
        }
    }
}

[[noreturn]] void FailRead(const QString& path, int error)
{
    throw AppError(QStringLiteral("Não foi possível ler o movimento %1: %2")
                       .arg(QDir::toNativeSeparators(path), SystemErrorText(error)));
}

[[noreturn]] void FailWrite(const QString& path, int error)
{
    throw AppError(QStringLiteral("Não foi possível gravar o movimento em %1: %2")
                       .arg(QDir::toNativeSeparators(path), SystemErrorText(error)));
}

// The bytes of the byte-order mark and the header line at the start of text; 0 while the
// header is not whole yet.
qsizetype HeaderBytes(QByteArrayView text)
{
    const qsizetype bom = text.startsWith(Bom) ? Bom.size() : 0;
    const qsizetype end = text.indexOf('\n', bom);
    return end < 0 ? 0 : end + 1;
}

// The month before path's, by its name "Movimento-2026-12.csv"; empty when it has no such
// name.
QString PreviousMonthFile(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QDate month =
        QDate::fromString(name.mid(10, 7) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!name.startsWith(QStringLiteral("Movimento-")) || !month.isValid())
        return QString();
    return Journal::FileFor(info.absolutePath(), month.addMonths(-1));
}

// Where the chain stands after the last checked line of bytes; cutOff when bytes begin
// inside the file, so that their first line may be a piece of one.
JournalChain ChainAtEndOf(QByteArrayView bytes, bool cutOff)
{
    JournalChain chain;
    LineReader reader;
    ParsedLine parsed;
    qsizetype end = bytes.size();
    while (end > 0) {
        const qsizetype lineEnd = bytes[end - 1] == '\n' ? end - 1 : end;
        const qsizetype newline = lineEnd > 0 ? bytes.lastIndexOf('\n', lineEnd - 1) : -1;
        if (newline < 0 && cutOff)
            break;
        const qsizetype start = newline + 1;
        qsizetype length = lineEnd - start;
        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;
        if (reader.Parse(bytes.sliced(start, length), parsed) && parsed.line.checked) {
            chain.lastCheck = chain.goodCheck = parsed.line.check;
            chain.lastSequence = chain.goodSequence = parsed.event.sequence;
            return chain;
        }
        end = start;
    }
    return chain;
}

// Where the chain stands after the last checked line within the last bytes of fd: a few
// lines' worth first, which is where it nearly always is.
JournalChain ChainAtEnd(int fd, qint64 size)
{
    for (const qint64 window : {qint64(4096), TailBytes}) {
        const qint64 from = std::max<qint64>(0, size - window);
        QByteArray bytes(qsizetype(size - from), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n =
                ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), from + got);
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        const JournalChain chain = ChainAtEndOf(bytes, from > 0);
        if (chain.lastSequence > 0 || from == 0)
            return chain;
    }
    return {};
}

// The chain at the end of each file this process appended to, with what the file looked
// like right after: while it still looks so, nobody else wrote to it and the chain is known
// without reading its end again.
struct KnownEnd
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    JournalChain chain;

    static KnownEnd Of(const struct stat& info, const JournalChain& chain)
    {
        return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, chain};
    }
    bool Matches(const KnownEnd& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs;
    }
};

std::mutex g_endsMutex;
QHash<QString, KnownEnd> g_ends;

std::optional<JournalChain> KnownChainAt(const QString& path, const struct stat& info)
{
    const std::lock_guard<std::mutex> guard(g_endsMutex);
    const auto found = g_ends.constFind(path);
    if (found == g_ends.cend() || !found->Matches(KnownEnd::Of(info, {})))
        return std::nullopt;
    return found->chain;
}

void RememberChainAt(const QString& path, int fd, const JournalChain& chain)
{
    struct stat info
    {};
    const std::lock_guard<std::mutex> guard(g_endsMutex);
    if (::fstat(fd, &info) == 0)
        g_ends.insert(path, KnownEnd::Of(info, chain));
    else
        g_ends.remove(path);
}

// The chain at the end of the month before path's, where path's first line continues it.
JournalChain ChainBefore(const QString& path)
{
    const QString previous = PreviousMonthFile(path);
    if (previous.isEmpty())
        return {};
    const FileDescriptor fd(OpenDataFile(previous, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info
    {};
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return ChainAtEnd(fd.Get(), info.st_size);
}

QString ShortName(const QString& path)
{
    return QFileInfo(path).fileName();
}

std::mutex g_hookMutex;
std::function<int(Journal::JournalStep)> g_faultHook;
std::function<void(const QString&)> g_syncedHook;
const bool g_seam = RegisterSeam([] {
    std::lock_guard<std::mutex> guard(g_hookMutex);
    g_faultHook = nullptr;
    g_syncedHook = nullptr;
    const std::lock_guard<std::mutex> ends(g_endsMutex);
    g_ends.clear();
});

int Injected(Journal::JournalStep step)
{
    std::lock_guard<std::mutex> guard(g_hookMutex);
    return g_faultHook ? g_faultHook(step) : 0;
}

void SyncLater(FileDescriptor fd, const QString& path)
{
    std::thread([fd = std::move(fd), path]() mutable {
        ::fdatasync(fd.Get());
        fd.Close();
        std::lock_guard<std::mutex> guard(g_hookMutex);
        if (g_syncedHook)
            g_syncedHook(path);
    }).detach();
}

// Writes all of bytes at the end of fd; on failure the file is cut back to size, so that
// no piece of a line stays.
void WriteAllOrNothing(int fd, const QByteArray& bytes, off_t size, const QString& path)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const int injected = Injected(Journal::JournalStep::Write);
        const ssize_t written = injected ? -1 : ::write(fd, data, size_t(left));
        if (injected)
            errno = injected;
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written == 0 ? EIO : errno;
            if (::ftruncate(fd, size) != 0) {
                // What stays is closed off by the next append and read as an altered line.
            }
            FailWrite(path, error);
        }
        data += written;
        left -= written;
    }
}

} // namespace

QString JournalEvent::Where() const
{
    return QStringLiteral("linha %1 de %2").arg(line).arg(file);
}

qint64 JournalEvent::Value() const
{
    const bool sale = kind == u"Impresso" || kind == u"Confirmado" || kind == u"Reemitido";
    if (!sale || count <= 0)
        return 0;
    qint64 value = 0;
    if (__builtin_mul_overflow(product.precoCurrency, qint64(count), &value))
        return -1;
    return value;
}

namespace Journal {

QString FileFor(const QString& folder, const QDate& month)
{
    return QDir(folder).filePath(
        QStringLiteral("Movimento-%1.csv").arg(month.toString(QStringLiteral("yyyy-MM"))));
}

QString MoneyText(qint64 currency)
{
    return Money(currency);
}

std::optional<qint64> ParseMoneyText(QStringView text)
{
    return ParseMoney(text.toUtf8());
}

namespace {
bool Undoes(const JournalEvent& undo, const JournalEvent& e)
{
    const QString prefix = QStringLiteral("não gravado: ");
    return e.standing == JournalEvent::Standing::Good && e.station == undo.station &&
           undo.detail == prefix + e.kind && e.product.id == undo.product.id &&
           e.first == undo.first && e.last == undo.last && e.count == undo.count;
}
} // namespace

void SettleUndos(QVector<JournalEvent>& events)
{
    // What came of an issue is never undone: only a change of the catalogue's transaction
    // can fail after its line was written.
    static const QStringList neverUndone = {
        QStringLiteral("Impresso"),    QStringLiteral("Cancelado"), QStringLiteral("Falha"),
        QStringLiteral("Reimpressão"), QStringLiteral("Desfeito"),  QStringLiteral("Confirmado"),
        QStringLiteral("Reemitido")};
    // Lines of other stations may stand between a change and its undo only when the lock
    // was lost; a station's own undo follows its change within a few lines.
    constexpr qsizetype Reach = 256;
    const QString prefix = QStringLiteral("não gravado: ");
    for (qsizetype i = 0; i < events.size(); ++i) {
        JournalEvent& undo = events[i];
        if (undo.kind != u"Desfeito" || undo.standing != JournalEvent::Standing::Good)
            continue;
        const QString kind =
            undo.detail.startsWith(prefix) ? undo.detail.mid(prefix.size()) : QString();
        qsizetype found = -1;
        if (!kind.isEmpty() && !neverUndone.contains(kind))
            for (qsizetype j = i - 1; j >= 0 && j >= i - Reach && found < 0; --j)
                if (Undoes(undo, events[j]))
                    found = j;
        if (found >= 0) {
            undo.standing = JournalEvent::Standing::Voided;
            events[found].standing = JournalEvent::Standing::Voided;
        } else {
            undo.standing = JournalEvent::Standing::Altered;
            undo.why = QStringLiteral("desfaz uma linha que a estação não escreveu antes dele");
        }
    }
}

QByteArray Header()
{
    QStringList names;
    for (const Column& column : Columns)
        names << QString::fromUtf16(column.name.data(), column.name.size());
    return names.join(u';').toUtf8() + "\r\n";
}

QByteArray Line(const JournalEvent& source, JournalChain& chain)
{
    JournalEvent e = source;
    std::array<QByteArray, MostColumns> utf8;
    std::array<QByteArrayView, MostColumns> texts{};
    for (qsizetype c = 0; c < MostColumns; ++c) {
        const Column& column = Columns[size_t(c)];
        if (column.form != Form::Text)
            continue;
        QString& text = column.text(e);
        text = OneLine(text);
        utf8[size_t(c)] = text.toUtf8();
        texts[size_t(c)] = utf8[size_t(c)];
    }
    e.sequence = chain.lastSequence + 1;
    const qint64 worth = std::max<qint64>(e.Value(), 0);
    LineValues values;
    const QDate day = e.when.date();
    const QTime time = e.when.time();
    values.date = day.year() * 10000 + day.month() * 100 + day.day();
    values.time = time.hour() * 10000 + time.minute() * 100 + time.second();
    values.cents = Cents(e.product.precoCurrency);
    values.valueCents = Cents(worth);
    const quint64 check = Mix(chain.lastCheck, ValuesHash(e, values, texts));
    chain.lastCheck = chain.goodCheck = check;
    chain.lastSequence = chain.goodSequence = e.sequence;

    QStringList fields;
    for (const Column& column : Columns) {
        switch (column.form) {
        case Form::Date:
            fields << e.when.toString(QStringLiteral("dd/MM/yyyy"));
            break;
        case Form::Time:
            fields << e.when.toString(QStringLiteral("HH:mm:ss"));
            break;
        case Form::Text:
            fields << TextField(column.text(e));
            break;
        case Form::Id:
            fields << (e.product.hasId ? QString::number(e.product.id) : QString());
            break;
        case Form::Price:
            fields << (e.product.hasId ? Money(e.product.precoCurrency) : QString());
            break;
        case Form::Number: {
            const qint64 number = column.get(e);
            fields << (number == 0 && column.blankZero ? QString() : QString::number(number));
            break;
        }
        case Form::Value:
            fields << Money(worth);
            break;
        case Form::Check:
            fields << CheckText(check);
            break;
        }
    }
    return fields.join(u';').toUtf8() + "\r\n";
}

qint64 Append(const QString& path, const QVector<JournalEvent>& events, bool flush)
{
    if (events.isEmpty())
        return 0;
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor fd;
    if (const int error = Injected(JournalStep::Open))
        FailWrite(path, error);
    fd.Reset(::open(name.constData(),
                    O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.Valid())
        ::fchmod(fd.Get(), 0666); // every station's user appends to it, whatever the umask
    else if (errno == EEXIST)
        fd.Reset(OpenDataFile(path, O_RDWR | O_APPEND | O_CLOEXEC));
    if (!fd.Valid())
        FailWrite(path, errno);

    struct stat info
    {};
    if (::fstat(fd.Get(), &info) != 0)
        FailWrite(path, errno);
    if (!S_ISREG(info.st_mode))
        FailWrite(path, EINVAL);
    QByteArray bytes;
    JournalChain chain;
    if (info.st_size == 0) {
        bytes = Bom + Journal::Header();
        chain = ChainBefore(path);
    } else {
        // A line torn by a power cut is closed off, so that the next one stands alone.
        char last = '\n';
        if (::pread(fd.Get(), &last, 1, info.st_size - 1) != 1)
            FailWrite(path, errno);
        if (last != '\n')
            bytes = "\r\n";
        const std::optional<JournalChain> known = KnownChainAt(path, info);
        chain = known ? *known : ChainAtEnd(fd.Get(), info.st_size);
    }
    for (const JournalEvent& event : events)
        bytes += Journal::Line(event, chain);
    WriteAllOrNothing(fd.Get(), bytes, info.st_size, path);
    RememberChainAt(path, fd.Get(), chain);
    if (!flush) {
        // On disk within a moment, without holding up the lock or the window.
        SyncLater(std::move(fd), path);
        return chain.lastSequence;
    }
    int error = Injected(JournalStep::Flush);
    if (!error && ::fdatasync(fd.Get()) != 0)
        error = errno;
    if (error)
        throw JournalNotFlushed(
            QStringLiteral("Não foi possível gravar o movimento em %1 no disco: %2")
                .arg(QDir::toNativeSeparators(path), SystemErrorText(error)));
    error = Injected(JournalStep::Close);
    if (const int closed = fd.Close(); !error)
        error = closed;
    if (error)
        throw JournalNotFlushed(QStringLiteral("Não foi possível gravar o movimento em %1: %2")
                                    .arg(QDir::toNativeSeparators(path), SystemErrorText(error)));
    return chain.lastSequence;
}

void SetFaultHook(std::function<int(JournalStep)> hook)
{
    std::lock_guard<std::mutex> guard(g_hookMutex);
    g_faultHook = std::move(hook);
}

void SetSyncedHook(std::function<void(const QString&)> hook)
{
    std::lock_guard<std::mutex> guard(g_hookMutex);
    g_syncedHook = std::move(hook);
}

namespace {

// The lines after tail, tail then past them. A last line without its line end is taken
// only when unterminated is set (a one-time read); a reader that goes on takes it once it
// is whole.
NewLines ReadFrom(JournalTail& tail, bool unterminated)
{
    NewLines result;
    const FileDescriptor fd(OpenDataFile(tail.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        if (errno != ENOENT)
            FailRead(tail.path, errno);
        result.restarted = tail.read;
        tail = JournalTail{tail.path};
        return result;
    }
    struct stat info
    {};
    if (::fstat(fd.Get(), &info) != 0)
        FailRead(tail.path, errno);
    const bool same = tail.read && quint64(info.st_dev) == tail.device &&
                      quint64(info.st_ino) == tail.inode && info.st_size >= tail.offset;
    if (!same) {
        result.restarted = tail.read;
        tail = JournalTail{tail.path};
    }
    tail.read = true;
    tail.device = quint64(info.st_dev);
    tail.inode = quint64(info.st_ino);
    if (tail.offset == 0)
        tail.chain = ChainBefore(tail.path);
    if (::lseek(fd.Get(), tail.offset, SEEK_SET) < 0)
        FailRead(tail.path, errno);
    const std::optional<QByteArray> bytes = ReadToEnd(fd.Get(), MaxJournalBytes - tail.offset);
    if (!bytes)
        FailRead(tail.path, errno);
    QByteArrayView text(*bytes);
    qsizetype start = 0;
    if (tail.offset == 0) {
        start = HeaderBytes(text);
        if (start == 0)
            return result;
        tail.lines = 1;
    }
    const qsizetype whole = unterminated ? text.size() : text.lastIndexOf('\n') + 1;
    if (whole <= start) {
        tail.offset += start;
        return result;
    }
    const QByteArrayView lines = text.sliced(start, whole - start);
    ParsedLines parsed = ParseInParallel(lines, ShortName(tail.path), tail.lines + 1);
    Verify(parsed, tail.chain);
    tail.lines += lines.count('\n');
    tail.offset += whole;
    result.events = std::move(parsed.events);
    SettleUndos(result.events);
    return result;
}

} // namespace

QVector<JournalEvent> Read(const QString& path)
{
    JournalTail tail{path};
    return ReadFrom(tail, true).events;
}

NewLines ReadNew(JournalTail& tail)
{
    return ReadFrom(tail, false);
}

namespace {

// The line ends in text, by the system's fast search: the lines before a tail are many.
qsizetype LineEnds(QByteArrayView text)
{
    qsizetype count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const void* found = std::memchr(p, '\n', size_t(end - p));
        if (!found)
            break;
        ++count;
        p = static_cast<const char*>(found) + 1;
    }
    return count;
}

// Lines read before the first one wanted, so that its check and an undo of a line before it
// are judged as a whole read judges them.
constexpr qsizetype LeadLines = 300;

// Where the line before the one starting at at begins; at itself at the first line.
qsizetype PreviousLineStart(QByteArrayView text, qsizetype at, qsizetype first)
{
    if (at <= first)
        return first;
    const qsizetype newline = at >= 2 ? text.lastIndexOf('\n', at - 2) : -1;
    return std::max(first, newline + 1);
}

// Whether the line starting at at is a checked line of kind.
bool IsCheckedLineOf(QByteArrayView text, qsizetype at, QByteArrayView kind, Fields& fields)
{
    qsizetype end = text.indexOf('\n', at);
    QByteArrayView line = text.sliced(at, (end < 0 ? text.size() : end) - at);
    if (line.endsWith('\r'))
        line.chop(1);
    return EndsInCheck(line) && SplitLine(line, fields) && fields.count > KindColumn &&
           fields.view[size_t(KindColumn)] == kind;
}

} // namespace

QVector<JournalEvent> ReadLastRuns(const QString& path, const QString& kind, int runs)
{
    const FileDescriptor fd(OpenDataFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        if (errno != ENOENT)
            FailRead(path, errno);
        return {};
    }
    const std::optional<QByteArray> bytes = ReadToEnd(fd.Get(), MaxJournalBytes);
    if (!bytes)
        FailRead(path, errno);
    const QByteArrayView text(*bytes);
    const qsizetype first = HeaderBytes(text);
    if (first == 0)
        return {};

    // Back from the end to the first line of the runs-th last run of kind.
    const QByteArray wanted = kind.toUtf8();
    Fields fields;
    qsizetype start = -1;
    int found = 0;
    qsizetype runStart = -1;
    for (qsizetype at = PreviousLineStart(text, text.size() + 1, first);;) {
        if (IsCheckedLineOf(text, at, wanted, fields)) {
            runStart = at;
        } else if (runStart >= 0) {
            if (++found == runs) {
                start = runStart;
                break;
            }
            runStart = -1;
        }
        if (at == first) {
            if (runStart >= 0 && ++found == runs)
                start = runStart;
            break;
        }
        at = PreviousLineStart(text, at, first);
    }
    if (start < 0)
        start = first;

    qsizetype lead = start;
    for (qsizetype i = 0; i < LeadLines && lead > first; ++i)
        lead = PreviousLineStart(text, lead, first);
    JournalChain chain = lead == first ? ChainBefore(path) : ChainAtEndOf(text.first(lead), false);
    const qint64 leadLine = LineEnds(text.first(lead)) + 1;
    const qint64 startLine = leadLine + LineEnds(text.sliced(lead, start - lead));
    ParsedLines parsed = ParseInParallel(text.sliced(lead), ShortName(path), leadLine);
    Verify(parsed, chain);
    SettleUndos(parsed.events);
    const auto kept =
        std::find_if(parsed.events.begin(), parsed.events.end(),
                     [startLine](const JournalEvent& e) { return e.line >= startLine; });
    parsed.events.erase(parsed.events.begin(), kept);
    return std::move(parsed.events);
}

} // namespace Journal
