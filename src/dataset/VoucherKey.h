#pragma once

#include "journal/JournalFold.h"
#include "journal/RealJournalDisk.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The shop's key for the vouchers' codes: a file of the data folder shared by every station
// on the folder. Whoever reads it can make codes, so it is readable and writable by its owner
// and the folder's group only; and since vouchers printed with it are checked with it, it
// must stay in the folder as long as they are handed in.
//
// The journal names the key by its fingerprint (never the key) on a "Chave" line, written in
// the same append as, and just before, the reservation of the first coded issue of each key
// in each month's file: a reader of the months a counter reads knows which key their coded
// vouchers need. A key file that is missing, empty, torn or holds another key while those
// vouchers stand is never replaced here: the file must be restored, or the operator asks for
// a new key. A key is made only where the journal holds no coded voucher, and journaled.
//
// What the journal says of the key is a fold: it takes the lines that a follower of the
// months a counter reads hands it (the catalogue's, beside its counters' floors; the
// counter's, beside its vouchers), and reads no journal of its own.
class VoucherKey : public JournalFold
{
public:
    // The catalogue file names the shared folder, its lock and its journal, where the lines
    // the key writes alone go through disk.
    explicit VoucherKey(QString catalogueFile = QString(),
                        JournalDisk& disk = RealJournalDisk::Instance());
    // Another catalogue file; what was taken is forgotten only with its folder, as the
    // follower that feeds the fold forgets it.
    void SetCatalogueFile(const QString& catalogueFile);

    void Restart() override;
    // The next line of the months, in order.
    void Take(const JournalEvent& e) override;

    static QString FileFor(const QString& folder);
    // Sixteen hex digits: the first eight bytes of the key's SHA-256.
    static QString Fingerprint(const QByteArray& key);
    // The detail that carries a fingerprint on a "Chave" line ("SHA-256 " and the digits: a
    // spreadsheet would make digits alone a rounded number).
    static QString DetailOf(const QString& fingerprint);
    static std::optional<QString> FingerprintOf(const JournalEvent& line);

    // What a coded issue prints with: the key, the line to journal just before its
    // reservation when none names this key yet for this month, and what went wrong after a
    // key was made and kept (its folder's flush).
    struct ForIssue
    {
        QByteArray key;
        std::optional<JournalEvent> record;
        QString warning;
    };
    // The key for a coded issue reserved at when by station, under the catalogue's lock held
    // by the caller, once the fold has taken the journal up to its end. Raises AppError
    // naming the key file when it cannot be read, or when it is missing, empty, torn or
    // another key while the journal holds coded vouchers.
    ForIssue KeyForIssue(const QDateTime& when, const QString& station);
    // The key that checks vouchers handed in at now, as KeyForIssue is had; one made here is
    // journaled at once. Raises as KeyForIssue does.
    QByteArray KeyForHandIn(const QDateTime& now);
    // Replaces the key with a new one at the operator's word, under the lock, and journals its
    // fingerprint; every voucher coded before then reads as invalid. Needs no fold. Returns
    // the fingerprint. A failed write leaves the old key, its line undone, and raises; a
    // folder that cannot be flushed after the new key is in place keeps it, and raises that.
    QString Renew(const QDateTime& now);

private:
    struct Found;
    Found Look() const;
    // The line right after a "Chave" line of its station, in the same append.
    bool FollowsLast(const JournalEvent& e) const;
    static void Write(const QString& path, const QByteArray& key, QString& warning);
    // A new key, journaled alone and then written; raises as Renew does.
    QByteArray MakeOnRecord(const QDateTime& now);
    static JournalEvent Record(const QDateTime& when, const QString& station,
                               const QByteArray& key);
    void JournalAlone(const JournalEvent& event);

    QString m_catalogueFile;
    QString m_folder;
    JournalDisk* m_disk;

    // The journal's word on the key, up to the lines taken.
    QString m_fingerprint; // of the last "Chave" line
    bool m_coded = false;  // a coded issue followed that line
    QString m_codedFile;   // the month's file of that line
    // Vouchers handed in with no key named before them, from months written before the
    // journal named keys: some key codes them.
    bool m_unnamedCoded = false;
    // The last good line: a reservation right after a "Chave" line of its station, or after
    // the sale's line that follows one, is coded.
    bool m_lastNames = false;
    QString m_lastStation;
    qint64 m_lastSequence = 0;
};
