#include "journal/JournalEnd.h"

#include "common/AppError.h"
#include "common/SystemError.h"
#include "journal/JournalDiskFile.h"

#include <QDir>
#include <QList>
#include <cerrno>

namespace {

constexpr qint64 SlotBytes = 256;
const QByteArray Mark = "Fichas-fim-1";
const QString WhenFormat = QStringLiteral("yyyyMMddHHmmss");

quint64 Fnv(QByteArrayView bytes)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= uchar(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// One slot: the fields, its check, spaces up to its size and a line end, so that the file
// reads as text.
QByteArray SlotOf(const JournalEnd& end, quint64 generation)
{
    const JournalClose& c = end.close;
    const QList<QByteArray> fields{Mark,
                                   QByteArray::number(generation),
                                   QByteArray::number(end.sequence),
                                   QByteArray::number(end.check),
                                   QByteArray::number(c.number),
                                   QByteArray::number(c.grandTotal),
                                   QByteArray::number(c.firstSequence),
                                   QByteArray::number(c.sequence),
                                   c.when.isValid() ? c.when.toString(WhenFormat).toLatin1() : "-",
                                   end.resetPending ? "1" : "0"};
    QByteArray slot = fields.join(';');
    slot += ';' + QByteArray::number(Fnv(slot), 16).rightJustified(16, '0');
    slot = slot.leftJustified(SlotBytes - 1, ' ');
    slot += '\n';
    return slot;
}

struct Slot
{
    quint64 generation = 0;
    JournalEnd end;
};

std::optional<Slot> ParseSlot(QByteArrayView bytes)
{
    if (bytes.size() != SlotBytes || !bytes.endsWith('\n'))
        return std::nullopt;
    const QByteArray text = bytes.first(SlotBytes - 1).toByteArray().trimmed();
    const qsizetype cut = text.lastIndexOf(';');
    if (cut < 0)
        return std::nullopt;
    bool ok = false;
    if (text.mid(cut + 1).toULongLong(&ok, 16) != Fnv(QByteArrayView(text).first(cut)) || !ok)
        return std::nullopt;
    const QList<QByteArray> f = text.first(cut).split(';');
    if (f.size() != 10 || f[0] != Mark)
        return std::nullopt;
    Slot slot;
    bool all = true;
    const auto number = [&all](const QByteArray& field) {
        bool good = false;
        const qint64 value = field.toLongLong(&good);
        all = all && good;
        return value;
    };
    slot.generation = f[1].toULongLong(&ok);
    all = ok;
    slot.end.sequence = number(f[2]);
    slot.end.check = f[3].toULongLong(&ok);
    all = all && ok;
    JournalClose& c = slot.end.close;
    c.number = number(f[4]);
    c.grandTotal = number(f[5]);
    c.firstSequence = number(f[6]);
    c.sequence = number(f[7]);
    if (f[8] != "-")
        c.when = QDateTime::fromString(QString::fromLatin1(f[8]), WhenFormat);
    slot.end.resetPending = f[9] == "1";
    if (!all)
        return std::nullopt;
    return slot;
}

// The newer whole slot of the file's bytes.
std::optional<Slot> Newest(QByteArrayView bytes)
{
    std::optional<Slot> newest;
    for (qint64 at = 0; at + SlotBytes <= bytes.size() && at < 2 * SlotBytes; at += SlotBytes) {
        const std::optional<Slot> slot = ParseSlot(bytes.sliced(at, SlotBytes));
        if (slot && (!newest || slot->generation > newest->generation))
            newest = slot;
    }
    return newest;
}

[[noreturn]] void Fail(const QString& path, int error)
{
    throw AppError(QStringLiteral("Não foi possível gravar o registro do fim do movimento em "
                                  "%1: %2")
                       .arg(QDir::toNativeSeparators(path), SystemErrorText(error)));
}

} // namespace

QString JournalEndFile::FileFor(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("MovimentoFim.dat"));
}

std::optional<JournalEnd> JournalEndFile::Read(JournalDisk& disk, const QString& folder)
{
    const QString path = FileFor(folder);
    const JournalDiskFile file(disk, disk.OpenRead(path));
    if (!file.Valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        throw AppError(QStringLiteral("Não foi possível ler o registro do fim do movimento %1: %2")
                           .arg(QDir::toNativeSeparators(path), SystemErrorText(errno)));
    }
    const std::optional<QByteArray> bytes = file.ReadAt(0, 2 * SlotBytes);
    if (!bytes)
        throw AppError(QStringLiteral("Não foi possível ler o registro do fim do movimento %1: %2")
                           .arg(QDir::toNativeSeparators(path), SystemErrorText(errno)));
    const std::optional<Slot> slot = Newest(*bytes);
    if (!slot)
        return std::nullopt;
    return slot->end;
}

JournalEndFile::JournalEndFile(JournalDisk& disk, const QString& folder)
    : m_disk(disk), m_path(FileFor(folder))
{
    m_fd = m_disk.OpenUpdate(m_path);
    if (m_fd < 0)
        Fail(m_path, errno);
    JournalDisk::Info info;
    if (m_disk.Stat(m_fd, info) != 0 || !info.regular || m_disk.Lock(m_fd) != 0) {
        const int error = info.regular ? errno : EINVAL;
        m_disk.Close(m_fd);
        Fail(m_path, error);
    }
    const std::optional<QByteArray> bytes = ReadDiskAt(m_disk, m_fd, 0, 2 * SlotBytes);
    if (!bytes) {
        const int error = errno;
        m_disk.Close(m_fd);
        Fail(m_path, error);
    }
    if (const std::optional<Slot> slot = Newest(*bytes)) {
        m_kept = slot->end;
        m_generation = slot->generation;
    }
}

JournalEndFile::~JournalEndFile()
{
    m_disk.Close(m_fd);
}

void JournalEndFile::Keep(const JournalEnd& end)
{
    if (m_kept && *m_kept == end)
        return;
    const quint64 generation = m_generation + 1;
    const QByteArray slot = SlotOf(end, generation);
    const qint64 offset = qint64(generation % 2) * SlotBytes;
    for (qsizetype done = 0; done < slot.size();) {
        const qint64 n =
            m_disk.WriteAt(m_fd, slot.constData() + done, slot.size() - done, offset + done);
        if (n <= 0)
            Fail(m_path, n == 0 ? EIO : errno);
        done += qsizetype(n);
    }
    m_kept = end;
    m_generation = generation;
}
