#include "dataset/VoucherKey.h"

#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/AtomicFile.h"
#include "common/DataFileLink.h"
#include "common/FileDescriptor.h"
#include "common/SystemError.h"
#include "dataset/CashierPeriod.h"
#include "dataset/CatalogueLock.h"
#include "dataset/VoucherHandIn.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int KeyBytes = 32;
// Hex digits and a line end: a file an administrator can copy and compare.
constexpr qint64 FileBytes = 2 * KeyBytes + 1;
// The stations' users share the folder's group; nobody else may read the key.
constexpr mode_t KeyMode = 0660;
constexpr int FingerprintBytes = 8;
const QString FingerprintLabel = QStringLiteral("SHA-256 ");

struct Read
{
    int error = 0;      // errno of the open or the read
    bool empty = false; // made by a station that stopped before writing it
    std::optional<QByteArray> key;
};

Read ReadKey(const QString& path)
{
    Read result;
    const FileDescriptor fd(OpenDataFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        result.error = errno;
        return result;
    }
    struct stat info
    {};
    if (::fstat(fd.Get(), &info) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = EINVAL;
        return result;
    }
    const std::optional<QByteArray> bytes = ReadToEnd(fd.Get(), FileBytes + 2);
    if (!bytes) {
        result.error = errno;
        return result;
    }
    result.empty = bytes->isEmpty();
    const QByteArray text = bytes->trimmed();
    const QByteArray key = QByteArray::fromHex(text);
    if (text.size() == 2 * KeyBytes && key.size() == KeyBytes && key.toHex() == text.toLower())
        result.key = key;
    return result;
}

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void Fail(const QString& path, int error)
{
    throw AppError(QStringLiteral("Não foi possível usar a chave das fichas %1: %2")
                       .arg(Shown(path), SystemErrorText(error)));
}

// The key file cannot stand for the vouchers the journal holds: only its copy can.
[[noreturn]] void Refuse(const QString& path, const QString& problem, const QString& recorded)
{
    const QString vouchers =
        recorded.isEmpty()
            ? QStringLiteral("O movimento tem fichas com código já recebidas na Baixa de Fichas")
            : QStringLiteral("O movimento tem fichas com código impressas com a chave %1")
                  .arg(FingerprintLabel + recorded);
    throw AppError(
        QStringLiteral("O arquivo da chave das fichas %1 %2. %3: restaure o arquivo a partir de "
                       "uma cópia de segurança, senão todas elas serão recusadas como "
                       "inválidas. Até lá não se emitem fichas com código nem se faz a Baixa de "
                       "Fichas. Para trocar a chave de propósito, use \"Gerar Nova Chave…\" na "
                       "página Empresa.")
            .arg(Shown(path), problem, vouchers));
}

QByteArray NewKey()
{
    QByteArray key(KeyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()),
                                          KeyBytes / sizeof(quint32));
    return key;
}
} // namespace

struct VoucherKey::Found
{
    QString path;
    std::optional<QByteArray> key; // the file's, where it may code and check vouchers
};

VoucherKey::VoucherKey(QString catalogueFile, bool follows)
    : m_catalogueFile(std::move(catalogueFile)),
      m_folder(QFileInfo(m_catalogueFile).absolutePath()), m_follows(follows)
{}

QString VoucherKey::FileFor(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("ChaveFichas.dat"));
}

QString VoucherKey::Fingerprint(const QByteArray& key)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).left(FingerprintBytes).toHex());
}

QString VoucherKey::DetailOf(const QString& fingerprint)
{
    return FingerprintLabel + fingerprint;
}

std::optional<QString> VoucherKey::FingerprintOf(const JournalEvent& line)
{
    QStringView digits = QStringView(line.detail).trimmed();
    if (digits.startsWith(FingerprintLabel, Qt::CaseInsensitive))
        digits = digits.sliced(FingerprintLabel.size()).trimmed();
    if (digits.size() != 2 * FingerprintBytes)
        return std::nullopt;
    for (const QChar c : digits)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return std::nullopt;
    return digits.toString().toLower();
}

void VoucherKey::Reset()
{
    m_fingerprint.clear();
    m_coded = false;
    m_codedFile.clear();
    m_unnamedCoded = false;
    m_lastKind.clear();
    m_lastStation.clear();
    m_lastSequence = 0;
}

void VoucherKey::ReadFromStart(const QDateTime& now)
{
    m_tails.clear();
    Reset();
    // The months the counter reads: the vouchers that may still be handed in.
    QVector<QVector<JournalEvent>> months;
    const QDate thisMonth(now.date().year(), now.date().month(), 1);
    for (int back = 0; back < VoucherHandIn::MonthsBack; ++back) {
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

void VoucherKey::Update(const QDateTime& now)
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

void VoucherKey::Take(const JournalEvent& e)
{
    // A line undone in its transaction never happened; an altered one is no station's word.
    if (e.standing != JournalEvent::Standing::Good)
        return;
    bool names = false;
    if (e.kind == Kind()) {
        if (const std::optional<QString> fingerprint = FingerprintOf(e)) {
            m_fingerprint = *fingerprint;
            m_coded = false;
            m_codedFile = e.file;
            names = true;
        }
    } else if (e.kind == u"Reserva" && e.count > 0) {
        // Written in one append, the two lines follow each other.
        if (m_lastKind == Kind() && m_lastStation == e.station && e.sequence > 0 &&
            e.sequence == m_lastSequence + 1)
            m_coded = true;
    } else if (e.kind == VoucherHandIn::Kind() && m_fingerprint.isEmpty()) {
        m_unnamedCoded = true;
    }
    m_lastKind = names ? e.kind : QString();
    m_lastStation = e.station;
    m_lastSequence = e.sequence;
}

VoucherKey::Found VoucherKey::Look(const QDateTime& now)
{
    if (m_follows)
        Update(now);
    Found found;
    found.path = FileFor(m_folder);
    const Read read = ReadKey(found.path);
    if (read.error != 0 && read.error != ENOENT)
        Fail(found.path, read.error);
    if (read.key) {
        const QString fingerprint = Fingerprint(*read.key);
        if (m_coded && fingerprint != m_fingerprint)
            Refuse(found.path,
                   QStringLiteral("contém outra chave (%1)").arg(FingerprintLabel + fingerprint),
                   m_fingerprint);
        found.key = read.key;
        return found;
    }
    if (m_coded || m_unnamedCoded)
        Refuse(found.path,
               read.error == ENOENT
                   ? QStringLiteral("não foi encontrado (%1)").arg(SystemErrorText(ENOENT))
               : read.empty ? QStringLiteral("está vazio")
                            : QStringLiteral("não contém uma chave (gravação interrompida ou "
                                             "arquivo alterado)"),
               m_coded ? m_fingerprint : QString());
    return found;
}

void VoucherKey::Write(const QString& path, const QByteArray& key, QString& warning)
{
    // The replacement keeps the mode of the file it replaces: a new one has the key's before
    // any byte of a key is in it. Never made through a link.
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {};
    if (::lstat(name.constData(), &info) != 0 && errno == ENOENT) {
        const FileDescriptor fd(::open(
            name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, KeyMode));
        if (!fd.Valid() && errno != EEXIST)
            Fail(path, errno);
        if (fd.Valid())
            ::fchmod(fd.Get(), KeyMode); // whatever the umask
    }
    try {
        WriteFileAtomically(path, key.toHex() + '\n');
    } catch (const FileNotSynced& error) {
        warning = error.message(); // the new key is the file's
    }
    // Whatever mode the replaced file had.
    if (const FileDescriptor fd(OpenDataFile(path, O_RDONLY | O_CLOEXEC)); fd.Valid())
        ::fchmod(fd.Get(), KeyMode);
}

JournalEvent VoucherKey::Record(const QDateTime& when, const QString& station,
                                const QByteArray& key) const
{
    JournalEvent event;
    event.when = when;
    event.station = station;
    event.kind = Kind();
    event.detail = DetailOf(Fingerprint(key));
    return event;
}

void VoucherKey::JournalAlone(const JournalEvent& event)
{
    Journal::Append(Journal::FileFor(m_folder, event.when.date()), {event});
}

QByteArray VoucherKey::MakeOnRecord(const QDateTime& now)
{
    const QByteArray key = NewKey();
    const JournalEvent record = Record(now, ComputerNameCapitalized().toUpper(), key);
    // On record first: a line that names a key the file does not hold bars no issue, while a
    // key that no line names would bar every one once it codes a voucher elsewhere.
    JournalAlone(record);
    QString warning;
    try {
        Write(FileFor(m_folder), key, warning);
    } catch (...) {
        JournalEvent undo = record;
        undo.detail = QStringLiteral("não gravado: ") + record.kind;
        undo.kind = QStringLiteral("Desfeito");
        try {
            JournalAlone(undo);
        } catch (const AppError&) {
        }
        throw;
    }
    // The key is in place and on record; only its survival of a power cut is in doubt.
    if (!warning.isEmpty())
        throw AppError(warning);
    return key;
}

VoucherKey::ForIssue VoucherKey::KeyForIssue(const QDateTime& when, const QString& station)
{
    const Found found = Look(when);
    ForIssue use;
    if (found.key) {
        use.key = *found.key;
    } else {
        // On record with the issue's reservation, in its append.
        use.key = NewKey();
        Write(found.path, use.key, use.warning);
    }
    const QString month = QFileInfo(Journal::FileFor(m_folder, when.date())).fileName();
    if (m_fingerprint != Fingerprint(use.key) || !m_coded || m_codedFile != month)
        use.record = Record(when, station, use.key);
    return use;
}

QByteArray VoucherKey::KeyForHandIn(const QDateTime& now)
{
    const Found found = Look(now);
    return found.key ? *found.key : MakeOnRecord(now);
}

QByteArray VoucherKey::Load(const QDateTime& now)
{
    const CatalogueLock lock(m_catalogueFile);
    return KeyForHandIn(now);
}

QString VoucherKey::Renew(const QDateTime& now)
{
    const CatalogueLock lock(m_catalogueFile);
    return Fingerprint(MakeOnRecord(now));
}
