#include "journal/JournalLineReader.h"

#include "journal/JournalFieldText.h"
#include "journal/JournalValues.h"

#include <QThread>
#include <algorithm>
#include <cstring>
#include <future>
#include <iterator>
#include <system_error>
#include <vector>

namespace {

using namespace JournalLayout;

// A journal this large is parsed in parts side by side.
constexpr qsizetype ParallelReadBytes = 4 * 1024 * 1024;
constexpr int MostReadParts = 4;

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

// Whether bytes begin as every line of the journal does, "16/12/2026;08:02:05;", as far as
// they go: what a write cut short leaves of a line.
bool BegunAsALine(QByteArrayView bytes)
{
    static constexpr std::string_view Pattern = "00/00/0000;00:00:00;";
    if (bytes.isEmpty())
        return false;
    for (qsizetype i = 0; i < bytes.size() && i < qsizetype(Pattern.size()); ++i) {
        const bool digit = Pattern[size_t(i)] == '0';
        if (digit ? (bytes[i] < '0' || bytes[i] > '9') : bytes[i] != Pattern[size_t(i)])
            return false;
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
// time is slow to ask a hundred thousand times, and each ask looks at the system's zone file.
// The hours looked up are kept by the thread, so that the few lines read at each issue find
// theirs.
class LocalTimes
{
public:
    QDateTime Get(const QDate& day, const QTime& time)
    {
        thread_local std::unordered_map<qint64, std::optional<int>> offsets;
        // A year of hours; a reading further back starts again.
        if (offsets.size() > 24 * 366)
            offsets.clear();
        const qint64 hour = day.toJulianDay() * 24 + time.hour();
        auto found = offsets.find(hour);
        if (found == offsets.end()) {
            const int start = QDateTime(day, QTime(time.hour(), 0)).offsetFromUtc();
            const int end = QDateTime(day, QTime(time.hour(), 59, 59)).offsetFromUtc();
            // An hour in which the clock changes is asked line by line.
            found =
                offsets
                    .emplace(hour, start == end ? std::optional<int>(start) : std::optional<int>())
                    .first;
        }
        if (!found->second)
            return QDateTime(day, time);
        return QDateTime(day, time, Qt::OffsetFromUTC, *found->second);
    }
};

int DateValue(const QDate& day)
{
    // One conversion from the day number, not three.
    int year = 0, month = 0, dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth);
    return year * 10000 + month * 100 + dayOfMonth;
}

int TimeValue(const QTime& time)
{
    return time.hour() * 10000 + time.minute() * 100 + time.second();
}

} // namespace

struct JournalLineReader::State
{
    Fields fields;
    TextCache texts;
    LocalTimes times;
};

JournalLineReader::JournalLineReader() : m_state(std::make_unique<State>()) {}

JournalLineReader::~JournalLineReader() = default;

bool JournalLineReader::Parse(QByteArrayView line, Parsed& out)
{
    return Parse(line, out, nullptr);
}

std::vector<LineReading> JournalLineReader::OtherReadings(QByteArrayView line)
{
    std::vector<LineReading> others;
    Parsed parsed;
    Parse(line, parsed, &others);
    return others;
}

bool JournalLineReader::Parse(QByteArrayView line, Parsed& out, std::vector<LineReading>* others)
{
    Fields& fields = m_state->fields;
    if (!SplitLine(line, fields))
        return false;
    Layout layout;
    if (fields.count == qsizetype(Current.size()))
        layout = Current;
    else if (fields.count == qsizetype(BeforeDrawers.size()))
        layout = BeforeDrawers;
    else if (fields.count == qsizetype(BeforeSales.size()))
        layout = BeforeSales;
    else if (fields.count == qsizetype(WithEmpresa.size()))
        layout = WithEmpresa;
    else if (fields.count == qsizetype(WithoutEmpresa.size()))
        layout = WithoutEmpresa;
    else
        return false;
    const bool checked = layout.data() == Current.data() || layout.data() == BeforeDrawers.data() ||
                         layout.data() == BeforeSales.data();
    // Before the checks the last field was always quoted: without its quote, torn.
    if (!checked && !fields.lastQuoted)
        return false;

    JournalEvent& e = out.event;
    e = JournalEvent();
    out.line = LineCheck();
    out.line.checked = checked;
    QByteArrayView date, time, preco, value;
    std::array<QByteArrayView, MostColumns> text{};
    for (qsizetype i = 0; i < fields.count; ++i) {
        const qsizetype c = layout[i];
        const JournalColumn& column = Columns[size_t(c)];
        QByteArrayView v = fields.view[size_t(i)];
        switch (column.form) {
        case JournalForm::Date:
            date = v;
            break;
        case JournalForm::Time:
            time = v;
            break;
        case JournalForm::Price:
            preco = v;
            break;
        case JournalForm::Value:
            value = v;
            break;
        case JournalForm::Check: {
            const std::optional<quint64> check = JournalCheck::Parse(v);
            if (!check)
                return false;
            out.line.check = *check;
            break;
        }
        case JournalForm::Kind:
            if (checked && v.startsWith('\''))
                v = v.sliced(1);
            text[size_t(c)] = v;
            e.kind = JournalKinds::Of(v);
            break;
        case JournalForm::Text:
            if (checked && v.startsWith('\''))
                v = v.sliced(1);
            text[size_t(c)] = v;
            column.text(e) = m_state->texts.Get(v);
            break;
        case JournalForm::Id: {
            const std::optional<qint64> id = JournalFieldText::ParseNumber(v);
            if (!id || *id < INT32_MIN || *id > INT32_MAX)
                return false;
            e.product.hasId = !v.isEmpty();
            e.product.id = qint32(*id);
            break;
        }
        case JournalForm::Number: {
            const std::optional<qint64> number = JournalFieldText::ParseNumber(v);
            if (!number || *number < column.least || *number > column.most)
                return false;
            column.set(e, *number);
            break;
        }
        case JournalForm::Amount: {
            const std::optional<qint64> amount =
                v.isEmpty() ? std::optional<qint64>(0) : JournalValues::ParseAmount(v);
            if (!amount)
                return false;
            column.set(e, *amount);
            break;
        }
        }
    }

    const JournalValues::Dates days = JournalValues::ParseDate(date);
    const std::optional<JournalValues::TimeOfDay> hour = JournalValues::ParseTime(time);
    if (days.count == 0 || !hour)
        return false;
    const QDate day = days.candidates[0];
    e.when = m_state->times.Get(day, hour->time);
    LineValues values;
    values.date = DateValue(day);
    values.time = TimeValue(hour->time);
    if (e.product.hasId) {
        const std::optional<qint64> price = JournalValues::ParseAmount(preco);
        if (!price)
            return false;
        e.product.precoCurrency = *price;
        values.cents = JournalFieldText::Cents(*price);
    }
    if (checked) {
        const std::optional<qint64> worth = JournalValues::ParseAmount(value);
        if (!worth)
            return false;
        values.valueCents = JournalFieldText::Cents(*worth);
        if (e.kind == JournalKind::Reduzido)
            e.reduced = *worth;
        out.line.valuesHash = JournalCheck::ValuesHash(e, values, text, layout);
        out.line.otherReadings = days.count > 1 || !hour->seconds;
        out.line.bytes = line;
        if (others) {
            const int seconds = hour->seconds ? 1 : 60;
            for (int d = 0; d < days.count; ++d)
                for (int s = 0; s < seconds; ++s) {
                    if (d == 0 && s == 0)
                        continue;
                    const QDate otherDay = days.candidates[size_t(d)];
                    const QTime otherTime = hour->time.addSecs(s);
                    values.date = DateValue(otherDay);
                    values.time = TimeValue(otherTime);
                    others->push_back({JournalCheck::ValuesHash(e, values, text, layout),
                                       m_state->times.Get(otherDay, otherTime)});
                }
        }
    }
    return true;
}

std::optional<JournalKind> JournalLineReader::CheckedKindOf(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    Fields& fields = m_state->fields;
    if (!JournalCheck::EndsInCheck(line) || !SplitLine(line, fields) || fields.count <= KindColumn)
        return std::nullopt;
    return JournalKinds::Of(fields.view[size_t(KindColumn)]);
}

void JournalLineReader::ParseLines(QByteArrayView text, const QString& name, qint64 firstLine,
                                   qsizetype expected, ParsedLines& lines)
{
    lines.events.reserve(lines.events.size() + expected);
    lines.checks.reserve(lines.checks.size() + expected);
    Parsed parsed;
    qsizetype at = 0;
    for (qint64 number = firstLine; at < text.size(); ++number) {
        qsizetype end = text.indexOf('\n', at);
        // The months before the checks kept a line end inside a quoted detail: a line with
        // an open quote goes on with the next, when that one closes it. A line that ends in
        // its check never does.
        if (end >= 0 && !JournalCheck::EndsInCheck(text.sliced(at, end - at)) &&
            text.sliced(at, end - at).count('"') % 2 == 1) {
            const qsizetype next = text.indexOf('\n', end + 1);
            const qsizetype nextEnd = next < 0 ? text.size() : next;
            if (text.sliced(end + 1, nextEnd - end - 1).count('"') % 2 == 1) {
                end = next;
                ++number;
            }
        }
        qsizetype length = (end < 0 ? text.size() : end) - at;
        while (length > 0 && text[at + length - 1] == '\r')
            --length;
        const QByteArrayView line = text.sliced(at, length);
        at = end < 0 ? text.size() : end + 1;
        if (line.trimmed().isEmpty())
            continue;
        if (!Parse(line, parsed)) {
            parsed = Parsed();
            parsed.event.standing = JournalEvent::Standing::Altered;
            parsed.event.why = QStringLiteral("linha ilegível ou incompleta");
            parsed.line.cutShort = !JournalCheck::EndsInCheck(line) && BegunAsALine(line);
            if (parsed.line.cutShort)
                parsed.event.text = QString::fromUtf8(line);
        }
        parsed.event.file = name;
        parsed.event.line = number;
        lines.events << std::move(parsed.event);
        lines.checks << parsed.line;
    }
}

ParsedLines JournalLineReader::ParseAll(QByteArrayView text, const QString& name, qint64 firstLine)
{
    // One part for each processor the program may run on, up to a few; the first part goes
    // straight where the whole file's lines will be, so that only the others move.
    const int parts = text.size() >= ParallelReadBytes
                          ? std::clamp(QThread::idealThreadCount(), 2, MostReadParts)
                          : 1;
    std::vector<qsizetype> starts{0};
    for (int k = 1; k < parts; ++k) {
        const qsizetype from = std::max(starts.back(), text.size() * k / parts);
        const qsizetype newline = text.indexOf('\n', from);
        if (newline < 0 || newline + 1 >= text.size())
            break;
        starts.push_back(newline + 1);
    }
    starts.push_back(text.size());
    ParsedLines lines;
    if (starts.size() == 2) {
        JournalLineReader().ParseLines(text, name, firstLine, JournalLineEnds(text) + 1, lines);
        return lines;
    }
    std::vector<qsizetype> lineEnds;
    qsizetype total = 1;
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        lineEnds.push_back(JournalLineEnds(text.sliced(starts[k], starts[k + 1] - starts[k])));
        total += lineEnds.back();
    }
    std::vector<std::future<ParsedLines>> rest;
    qint64 number = firstLine + lineEnds[0];
    for (size_t k = 1; k < lineEnds.size(); ++k) {
        const QByteArrayView part = text.sliced(starts[k], starts[k + 1] - starts[k]);
        const qsizetype expected = lineEnds[k] + 1;
        const auto parse = [=] {
            ParsedLines parsed;
            JournalLineReader().ParseLines(part, name, number, expected, parsed);
            return parsed;
        };
        try {
            rest.push_back(std::async(std::launch::async, parse));
        } catch (const std::system_error&) {
            // Without a thread the part is parsed here.
            rest.push_back(std::async(std::launch::deferred, parse));
        }
        number += lineEnds[k];
    }
    JournalLineReader().ParseLines(text.first(starts[1]), name, firstLine, total, lines);
    for (std::future<ParsedLines>& part : rest) {
        ParsedLines parsed = part.get();
        std::move(parsed.events.begin(), parsed.events.end(), std::back_inserter(lines.events));
        lines.checks += parsed.checks;
    }
    return lines;
}

// The line ends in text, by the system's fast search: the lines before a tail are many.
qsizetype JournalLineEnds(QByteArrayView text)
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
