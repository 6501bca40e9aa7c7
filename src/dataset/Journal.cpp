#include "dataset/Journal.h"

#include "common/AppError.h"
#include "common/DataFileLink.h"
#include "common/FileDescriptor.h"
#include "common/SystemError.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <iterator>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr qint64 MaxJournalBytes = 512LL * 1024 * 1024;
// A journal this large is parsed on two threads.
constexpr qsizetype ParallelReadBytes = 4 * 1024 * 1024;
const QByteArray Bom = "\xEF\xBB\xBF";
const QStringList Columns = {
    QStringLiteral("Data"),       QStringLiteral("Hora"),     QStringLiteral("Estação"),
    QStringLiteral("Evento"),     QStringLiteral("Id"),       QStringLiteral("Produto"),
    QStringLiteral("Preço"),      QStringLiteral("Primeiro"), QStringLiteral("Último"),
    QStringLiteral("Quantidade"), QStringLiteral("Detalhe"),  QStringLiteral("Empresa")};
// The months written before the company was kept end with the detail.
constexpr qsizetype ColumnsBeforeEmpresa = 11;
// A price a hand edit could make larger would overflow the report's sums.
constexpr int LargestPriceDigits = 12;

QString Quoted(const QString& field)
{
    return u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString Field(const QString& field)
{
    if (field.contains(u';') || field.contains(u'"') || field.contains(u'\n') ||
        field.contains(u'\r'))
        return Quoted(field);
    return field;
}

// Ten-thousandths as "1234,50": two decimals, the comma a Brazilian spreadsheet reads.
QString Money(qint64 currency)
{
    const bool negative = currency < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(currency) : quint64(currency);
    const quint64 cents = (magnitude + 50) / 100;
    return QStringLiteral("%1%2,%3")
        .arg(negative && cents ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// "1234,50" (or with a point) as ten-thousandths; a hand edit's odd number is no price.
std::optional<qint64> ParseMoney(QByteArrayView text)
{
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    qint64 units = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        units = units * 10 + (text[i] - '0');
    if (digits == 0 || digits > LargestPriceDigits)
        return std::nullopt;
    qint64 fraction = 0;
    int decimals = 0;
    if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals)
            if (decimals < 4)
                fraction = fraction * 10 + (text[i] - '0');
    }
    if (i != text.size())
        return std::nullopt;
    for (int d = std::min(decimals, 4); d < 4; ++d)
        fraction *= 10;
    const qint64 value = units * 10000 + fraction;
    return negative ? -value : value;
}

// One line's fields, as views into the file's bytes; a quoted field with a doubled quote is
// kept unescaped in owned.
struct Fields
{
    std::array<QByteArrayView, 12> view;
    std::array<QByteArray, 12> owned;
    qsizetype count = 0;
};

// Splits one line: a month holds some hundred thousand of them. False when it is not a
// whole line of the journal.
bool SplitLine(QByteArrayView line, Fields& f)
{
    f.count = 0;
    qsizetype at = 0;
    bool lastQuoted = false;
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
                    return false; // torn inside its last field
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
            lastQuoted = true;
            if (at == line.size())
                break;
            if (line[at] != ';')
                return false;
            ++at;
        } else {
            const qsizetype end = line.indexOf(';', at);
            f.view[index] = line.sliced(at, (end < 0 ? line.size() : end) - at);
            lastQuoted = false;
            if (end < 0)
                break;
            at = end + 1;
        }
    }
    // The last field is always written quoted; without its closing quote the line was torn.
    return lastQuoted && (f.count == Columns.size() || f.count == ColumnsBeforeEmpresa);
}

int Digits(QByteArrayView text, qsizetype at, qsizetype length)
{
    int value = 0;
    for (qsizetype i = at; i < at + length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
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
        // The key lives in the file's bytes, which outlive the cache.
        m_texts.emplace(key, text);
        return text;
    }

private:
    std::unordered_map<std::string_view, QString> m_texts;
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

// "16/12/2026" and "18:40:05".
QDateTime ParseWhen(QByteArrayView date, QByteArrayView time, LocalTimes& times)
{
    if (date.size() != 10 || date[2] != '/' || date[5] != '/' || time.size() != 8 ||
        time[2] != ':' || time[5] != ':')
        return {};
    const QDate day(Digits(date, 6, 4), Digits(date, 3, 2), Digits(date, 0, 2));
    const QTime hour(Digits(time, 0, 2), Digits(time, 3, 2), Digits(time, 6, 2));
    if (!day.isValid() || !hour.isValid())
        return {};
    return times.Get(day, hour);
}

bool ParseEvent(QByteArrayView line, Fields& f, TextCache& texts, LocalTimes& times,
                JournalEvent& e)
{
    if (!SplitLine(line, f))
        return false;
    e.when = ParseWhen(f.view[0], f.view[1], times);
    if (!e.when.isValid())
        return false;
    e.station = texts.Get(f.view[2]);
    e.kind = texts.Get(f.view[3]);
    e.hasProduct = !f.view[4].isEmpty();
    e.id = f.view[4].toInt();
    e.produto = texts.Get(f.view[5]);
    e.precoCurrency = 0;
    if (e.hasProduct) {
        const std::optional<qint64> price = ParseMoney(f.view[6]);
        if (!price)
            return false;
        e.precoCurrency = *price;
    }
    e.first = f.view[7].toLongLong();
    e.last = f.view[8].toLongLong();
    e.count = f.view[9].toInt();
    e.detail = texts.Get(f.view[10]);
    e.empresa = f.count > ColumnsBeforeEmpresa ? texts.Get(f.view[11]) : QString();
    return true;
}

// The events of whole lines, each ended by CRLF. A last line without its line end counts
// when its closing quote made it: all its fields are there.
QVector<JournalEvent> ParseLines(QByteArrayView text)
{
    QVector<JournalEvent> events;
    events.reserve(text.count('\n') + 1);
    Fields fields;
    TextCache texts;
    LocalTimes times;
    JournalEvent event;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype end = text.indexOf("\r\n", at);
        const qsizetype length = (end < 0 ? text.size() : end) - at;
        if (ParseEvent(text.sliced(at, length), fields, texts, times, event))
            events << event;
        if (end < 0)
            break;
        at = end + 2;
    }
    return events;
}

} // namespace

namespace Journal {

QString FileFor(const QString& folder, const QDate& month)
{
    return QDir(folder).filePath(
        QStringLiteral("Movimento-%1.csv").arg(month.toString(QStringLiteral("yyyy-MM"))));
}

QByteArray Header()
{
    return Columns.join(u';').toUtf8() + "\r\n";
}

QByteArray Line(const JournalEvent& e)
{
    QStringList fields{e.when.toString(QStringLiteral("dd/MM/yyyy")),
                       e.when.toString(QStringLiteral("HH:mm:ss")),
                       Field(e.station),
                       Field(e.kind),
                       e.hasProduct ? QString::number(e.id) : QString(),
                       Field(e.produto),
                       e.hasProduct ? Money(e.precoCurrency) : QString(),
                       e.first ? QString::number(e.first) : QString(),
                       e.last ? QString::number(e.last) : QString(),
                       QString::number(e.count),
                       Field(e.detail),
                       Quoted(e.empresa)};
    return fields.join(u';').toUtf8() + "\r\n";
}

namespace {

[[noreturn]] void FailWrite(const QString& path, int error)
{
    throw AppError(QStringLiteral("Não foi possível gravar o movimento em %1: %2")
                       .arg(QDir::toNativeSeparators(path), SystemErrorText(error)));
}

// Appends the events' lines; the file, still open, for the flush.
FileDescriptor WriteLines(const QString& path, const QVector<JournalEvent>& events)
{
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor fd(::open(
        name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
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
    if (info.st_size == 0) {
        bytes = Bom + Journal::Header();
    } else {
        // A line torn by a power cut is closed off, so that the next one stands alone.
        char last = '\n';
        if (::pread(fd.Get(), &last, 1, info.st_size - 1) != 1)
            FailWrite(path, errno);
        if (last != '\n')
            bytes = "\r\n";
    }
    for (const JournalEvent& event : events)
        bytes += Journal::Line(event);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.Get(), data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            FailWrite(path, written == 0 ? EIO : errno);
        data += written;
        left -= written;
    }
    return fd;
}

} // namespace

void Append(const QString& path, const QVector<JournalEvent>& events, bool flush)
{
    if (events.isEmpty())
        return;
    FileDescriptor fd = WriteLines(path, events);
    if (flush && ::fdatasync(fd.Get()) != 0)
        FailWrite(path, errno);
    if (const int error = fd.Close())
        FailWrite(path, error);
}

QVector<JournalEvent> Read(const QString& path)
{
    QVector<JournalEvent> events;
    const FileDescriptor fd(OpenDataFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        if (errno == ENOENT)
            return events;
        throw AppError(QStringLiteral("Não foi possível ler o movimento %1: %2")
                           .arg(QDir::toNativeSeparators(path), SystemErrorText(errno)));
    }
    const std::optional<QByteArray> bytes = ReadToEnd(fd.Get(), MaxJournalBytes);
    if (!bytes)
        throw AppError(QStringLiteral("Não foi possível ler o movimento %1: %2")
                           .arg(QDir::toNativeSeparators(path), SystemErrorText(errno)));
    QByteArrayView text(*bytes);
    if (text.startsWith(Bom))
        text = text.sliced(Bom.size());
    // The header is the first line.
    const qsizetype header = text.indexOf("\r\n");
    if (header < 0)
        return events;
    text = text.sliced(header + 2);
    // A month's journal is read in two halves at once, split at a line's end.
    qsizetype half = text.size() >= ParallelReadBytes ? text.indexOf("\r\n", text.size() / 2) : -1;
    if (half < 0)
        return ParseLines(text);
    half += 2;
    std::future<QVector<JournalEvent>> second =
        std::async(std::launch::async, [text, half] { return ParseLines(text.sliced(half)); });
    events = ParseLines(text.first(half));
    QVector<JournalEvent> rest = second.get();
    events.reserve(events.size() + rest.size());
    std::move(rest.begin(), rest.end(), std::back_inserter(events));
    return events;
}

} // namespace Journal
