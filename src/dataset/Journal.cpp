#include "dataset/Journal.h"

#include "common/AppError.h"
#include "common/DataFileLink.h"
#include "common/FileDescriptor.h"
#include "common/SystemError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cmath>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 MaxJournalBytes = 512LL * 1024 * 1024;
const QByteArray Bom = "\xEF\xBB\xBF";
const QStringList Columns = {
    QStringLiteral("Data"),       QStringLiteral("Hora"),     QStringLiteral("Estação"),
    QStringLiteral("Evento"),     QStringLiteral("Id"),       QStringLiteral("Produto"),
    QStringLiteral("Preço"),      QStringLiteral("Primeiro"), QStringLiteral("Último"),
    QStringLiteral("Quantidade"), QStringLiteral("Detalhe")};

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

std::optional<qint64> ParseMoney(const QString& text)
{
    QString digits = text;
    digits.replace(u',', u'.');
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return qint64(std::llround(value * 10000));
}

// Splits one line; nothing when it is not a whole line of the journal.
std::optional<QStringList> SplitLine(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = wasQuoted = true;
        } else if (c == u';') {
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
    if (fields.size() != Columns.size())
        return std::nullopt;
    return fields;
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
                       Quoted(e.detail)};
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
    QString text = QString::fromUtf8(*bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const std::optional<QStringList> f = SplitLine(lines[i]);
        if (!f)
            continue;
        JournalEvent e;
        e.when = QDateTime(QDate::fromString(f->at(0), QStringLiteral("dd/MM/yyyy")),
                           QTime::fromString(f->at(1), QStringLiteral("HH:mm:ss")));
        e.station = f->at(2);
        e.kind = f->at(3);
        e.hasProduct = !f->at(4).isEmpty();
        e.id = f->at(4).toInt();
        e.produto = f->at(5);
        e.precoCurrency = ParseMoney(f->at(6)).value_or(0);
        e.first = f->at(7).toLongLong();
        e.last = f->at(8).toLongLong();
        e.count = f->at(9).toInt();
        e.detail = f->at(10);
        if (!e.when.isValid())
            continue;
        events << e;
    }
    return events;
}

} // namespace Journal
