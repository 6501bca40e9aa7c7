#include "dataset/VoucherKey.h"

#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/AtomicFile.h"
#include "common/DataFileLink.h"
#include "common/FileDescriptor.h"
#include "common/SystemError.h"
#include "dataset/CashierPeriod.h"
#include "dataset/CatalogueLock.h"
#include "journal/JournalMonths.h"
#include "journal/JournalNotFlushed.h"
#include "journal/JournalUndo.h"
#include "journal/JournalWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

VoucherKey::VoucherKey(QString catalogueFile, JournalDisk& disk)
    : m_catalogueFile(std::move(catalogueFile)),
      m_folder(QFileInfo(m_catalogueFile).absolutePath()), m_disk(&disk)
{}

void VoucherKey::SetCatalogueFile(const QString& catalogueFile)
{
    m_catalogueFile = catalogueFile;
    const QString folder = QFileInfo(catalogueFile).absolutePath();
    if (folder == m_folder)
        return;
    m_folder = folder;
    Restart();
}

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

void VoucherKey::Restart()
{
    m_fingerprint.clear();
    m_coded = false;
    m_codedFile.clear();
    m_unnamedCoded = false;
    m_lastNames = false;
    m_lastStation.clear();
    m_lastSequence = 0;
}

void VoucherKey::Take(const JournalEvent& e)
{
    // A line undone in its transaction never happened; an altered one is no station's word.
    if (e.standing != JournalEvent::Standing::Good)
        return;
    bool names = false;
    if (e.kind == JournalKind::Chave) {
        if (const std::optional<QString> fingerprint = FingerprintOf(e)) {
            m_fingerprint = *fingerprint;
            m_coded = false;
            m_codedFile = e.file;
            names = true;
        }
    } else if (e.kind == JournalKind::Reserva && e.count > 0) {
        // Written in one append, the two lines follow each other.
        if (FollowsLast(e))
            m_coded = true;
    } else if (e.kind == JournalKind::Venda) {
        // A sale's own line stands between the key's and its items' reservations.
        names = FollowsLast(e);
    } else if (e.kind == JournalKind::Baixa && m_fingerprint.isEmpty()) {
        m_unnamedCoded = true;
    }
    m_lastNames = names;
    m_lastStation = e.station;
    m_lastSequence = e.sequence;
}

bool VoucherKey::FollowsLast(const JournalEvent& e) const
{
    return m_lastNames && m_lastStation == e.station && e.sequence > 0 &&
           e.sequence == m_lastSequence + 1;
}

VoucherKey::Found VoucherKey::Look() const
{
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
                                const QByteArray& key)
{
    JournalEvent event;
    event.when = when;
    event.station = station;
    event.kind = JournalKind::Chave;
    event.detail = DetailOf(Fingerprint(key));
    return event;
}

void VoucherKey::JournalAlone(const JournalEvent& event)
{
    // Seldom: a writer of its own, on disk when Append returns. It may be the first to write
    // the folder's end record, which keeps the journal's last close as the catalogue's does.
    JournalWriter writer(*m_disk, m_folder);
    writer.SetCloses(CashierPeriods::CloseOf, [this, &event] {
        return CashierPeriods::LastClose(m_folder, event.when, *m_disk);
    });
    writer.Append({event});
}

QByteArray VoucherKey::MakeOnRecord(const QDateTime& now)
{
    const QByteArray key = NewKey();
    const JournalEvent record = Record(now, ComputerNameCapitalized().toUpper(), key);
    // On record first: a line that names a key the file does not hold bars no issue, while a
    // key that no line names would bar every one once it codes a voucher elsewhere.
    const auto undo = [this, &record] {
        try {
            JournalAlone(JournalUndo::Of(record));
        } catch (const AppError&) {
        }
    };
    try {
        JournalAlone(record);
    } catch (const JournalNotFlushed&) {
        // In the file but maybe not on disk: no key is made on it.
        undo();
        throw;
    }
    QString warning;
    try {
        Write(FileFor(m_folder), key, warning);
    } catch (...) {
        undo();
        throw;
    }
    // The key is in place and on record; only its survival of a power cut is in doubt.
    if (!warning.isEmpty())
        throw AppError(warning);
    return key;
}

VoucherKey::ForIssue VoucherKey::KeyForIssue(const QDateTime& when, const QString& station)
{
    const Found found = Look();
    ForIssue use;
    if (found.key) {
        use.key = *found.key;
    } else {
        // On record with the issue's reservation, in its append.
        use.key = NewKey();
        Write(found.path, use.key, use.warning);
    }
    const QString month = JournalMonths::ShortName(JournalMonths::FileFor(m_folder, when.date()));
    if (m_fingerprint != Fingerprint(use.key) || !m_coded || m_codedFile != month)
        use.record = Record(when, station, use.key);
    return use;
}

QByteArray VoucherKey::KeyForHandIn(const QDateTime& now)
{
    const Found found = Look();
    return found.key ? *found.key : MakeOnRecord(now);
}

QString VoucherKey::Renew(const QDateTime& now)
{
    const CatalogueLock lock(m_catalogueFile);
    return Fingerprint(MakeOnRecord(now));
}
