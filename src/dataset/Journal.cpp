#include "dataset/Journal.h"

#include "common/AppError.h"
#include "common/DataFileLink.h"
#include "common/FileDescriptor.h"
#include "common/SystemError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 MaxJournalBytes = 512LL * 1024 * 1024;
const QByteArray Bom = "\xEF\xBB\xBF";
const QStringList Columns = {
    QStringLiteral("Data"),       QStringLiteral("Hora"),     QStringLiteral("Estação"),
    QStringLiteral("Evento"),     QStringLiteral("Id"),       QStringLiteral("Produto"),
    QStringLiteral("Preço"),      QStringLiteral("Primeiro"), QStringLiteral("Último"),
    QStringLiteral("Quantidade"), QStringLiteral("Detalhe"),  QStringLiteral("Empresa")};
// The months written before the company was kept end with the detail.
constexpr qsizetype ColumnsBeforeEmpresa = 11;
// A price a hand edit could make larger would overflow the report's sums.
constexpr double LargestPrice = 1e12;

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

std::optional<qint64> ParseMoney(QByteArray text)
{
    text.replace(',', '.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !(std::fabs(value) <= LargestPrice))
        return std::nullopt;
    return qint64(std::llround(value * 10000));
}

// Splits one line, as bytes: a month holds some hundred thousand of them. Nothing when it
// is not a whole line of the journal.
std::optional<QList<QByteArray>> SplitLine(QByteArrayView line)
{
    QList<QByteArray> fields;
    fields.reserve(Columns.size());
    QByteArray field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.isEmpty()) {
            quoted = wasQuoted = true;
        } else if (c == ';') {
            fields << field;
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    // The last field is always written quoted; without its closing quote the line was torn.
    if (quoted || !wasQuoted)
        return std::nullopt;
    fields << field;
    if (fields.size() != Columns.size() && fields.size() != ColumnsBeforeEmpresa)
        return std::nullopt;
    return fields;
}

// "16/12/2026" and "18:40:05", read without the cost of a general date parser.
QDateTime ParseWhen(const QByteArray& date, const QByteArray& time)
{
    const auto number = [](const QByteArray& text, qsizetype at, qsizetype length) {
        int value = 0;
        for (qsizetype i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (date.size() != 10 || date[2] != '/' || date[5] != '/' || time.size() != 8 ||
        time[2] != ':' || time[5] != ':')
        return {};
    const QDate day(number(date, 6, 4), number(date, 3, 2), number(date, 0, 2));
    const QTime hour(number(time, 0, 2), number(time, 3, 2), number(time, 6, 2));
    if (!day.isValid() || !hour.isValid())
        return {};
    return QDateTime(day, hour);
}

std::optional<JournalEvent> ParseEvent(QByteArrayView line)
{
    const std::optional<QList<QByteArray>> f = SplitLine(line);
    if (!f)
        return std::nullopt;
    JournalEvent e;
    e.when = ParseWhen(f->at(0), f->at(1));
    if (!e.when.isValid())
        return std::nullopt;
    e.station = QString::fromUtf8(f->at(2));
    e.kind = QString::fromUtf8(f->at(3));
    e.hasProduct = !f->at(4).isEmpty();
    e.id = f->at(4).toInt();
    e.produto = QString::fromUtf8(f->at(5));
    if (e.hasProduct) {
        const std::optional<qint64> price = ParseMoney(f->at(6));
        if (!price)
            return std::nullopt;
        e.precoCurrency = *price;
    }
    e.first = f->at(7).toLongLong();
    e.last = f->at(8).toLongLong();
    e.count = f->at(9).toInt();
    e.detail = QString::fromUtf8(f->at(10));
    if (f->size() > ColumnsBeforeEmpresa)
        e.empresa = QString::fromUtf8(f->at(11));
    return e;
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

void Append(const QString& path, const QVector<JournalEvent>& events)
{
    if (events.isEmpty())
        return;
    const auto fail = [&path](int error) {
        throw AppError(QStringLiteral("Não foi possível gravar o movimento em %1: %2")
                           .arg(QDir::toNativeSeparators(path), SystemErrorText(error)));
    };
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor fd(::open(
        name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.Valid())
        ::fchmod(fd.Get(), 0666); // every station's user appends to it, whatever the umask
    else if (errno == EEXIST)
        fd.Reset(OpenDataFile(path, O_RDWR | O_APPEND | O_CLOEXEC));
    if (!fd.Valid())
        fail(errno);

    struct stat info
    {};
    if (::fstat(fd.Get(), &info) != 0)
        fail(errno);
    if (!S_ISREG(info.st_mode))
        fail(EINVAL);
    QByteArray bytes;
    if (info.st_size == 0) {
        bytes = Bom + Header();
    } else {
        // A line torn by a power cut is closed off, so that the next one stands alone.
        char last = '\n';
        if (::pread(fd.Get(), &last, 1, info.st_size - 1) != 1)
            fail(errno);
        if (last != '\n')
            bytes = "\r\n";
    }
    for (const JournalEvent& event : events)
        bytes += Line(event);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.Get(), data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(written == 0 ? EIO : errno);
        data += written;
        left -= written;
    }
    if (::fdatasync(fd.Get()) != 0)
        fail(errno);
    if (const int error = fd.Close())
        fail(error);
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
    // The header is the first line. A last line without its line end counts when its
    // closing quote made it: all its fields are there.
    qsizetype at = text.indexOf("\r\n");
    while (at >= 0 && at + 2 < text.size()) {
        at += 2;
        qsizetype end = text.indexOf("\r\n", at);
        const qsizetype length = (end < 0 ? text.size() : end) - at;
        if (const std::optional<JournalEvent> event = ParseEvent(text.sliced(at, length)))
            events << *event;
        at = end;
    }
    return events;
}

} // namespace Journal
