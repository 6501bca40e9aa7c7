#pragma once

#include "dataset/PrintedVoucher.h"
#include "dataset/VoucherCode.h"
#include "dataset/VoucherKey.h"
#include "journal/JournalFollower.h"
#include "journal/JournalNotFlushed.h"
#include "journal/JournalWriter.h"
#include "journal/RealJournalDisk.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <limits>

// What the counter is told of a voucher handed in.
struct HandInAnswer
{
    enum class Verdict
    {
        Valid,           // recorded now: give the product
        AlreadyReceived, // handed in before, when and where below
        Invalid,         // not a code of this shop, or altered
        NotPrinted,      // a code of this shop for a number that did not print
        // The journal's line of the voucher is not as a station wrote it: checked by hand.
        JournalAltered,
    };
    Verdict verdict = Verdict::Invalid;
    QString produto;
    qint64 number = 0;
    int position = 0;
    int quantity = 0;
    QDateTime receivedAt; // the first hand-in
    QString receivedBy;   // its station
    QString reason;       // why a number counts as not printed
    QString alteredLine;  // "linha 57 de Movimento-2026-12.csv"

    // "FICHA VÁLIDA", "FICHA JÁ RECEBIDA", "FICHA INVÁLIDA", "FICHA NÃO IMPRESSA",
    // "MOVIMENTO ALTERADO"
    QString Title() const;
    // The line under the title: the product and number, when and where, or why.
    QString Detail() const;
    bool Accepted() const { return verdict == Verdict::Valid; }
};

// The counter's side of the vouchers: each code handed in is checked against the shop's key
// and the journal, and recorded there ("Baixa") in the same locked transaction that finds it
// was not recorded before, so two counters that take the same voucher at once accept it
// once. The journal's months are read once; each later scan reads only what was appended.
class VoucherHandIn
{
public:
    // The catalogue file names the shared folder, its lock and its key.
    explicit VoucherHandIn(QString catalogueFile, JournalDisk& disk = RealJournalDisk::Instance());

    // Takes one scanned or typed code at now, recording a valid one for station. Raises
    // AppError when the key, the lock or the journal cannot be had, or the key file cannot
    // stand for the coded vouchers the journal holds; nothing is recorded then.
    HandInAnswer HandIn(const QString& typed, const QDateTime& now, const QString& station);
    // Reads the key and the journal ahead of the first scan, which then reads only what was
    // appended since. Raises AppError as HandIn does.
    void Prepare(const QDateTime& now);

    QString CatalogueFile() const { return m_catalogueFile; }
    // The detail of a hand-in's line, which names the code; and the code it names.
    static QString DetailOf(const VoucherCode& code);
    static std::optional<VoucherCode> CodeOf(const JournalEvent& handIn);
    // How many months back the first reading goes at most, looking for the last close.
    static constexpr int MonthsBack = 12;

private:
    struct Issue
    {
        VoucherSeries vouchers;
        // Per voucher: what the journal last said of it.
        QVector<char> state;
        // The reservation's line, or the first line about its vouchers, that is not as a
        // station wrote it, as the counter names it.
        QString reservationAltered;
        QString outcomeAltered;
    };
    // A line of the journal not as a station wrote it, between the good lines of running
    // numbers before and after: where a line it stands for would be.
    struct AlteredLine
    {
        QString where;
        qint64 before = 0;
        qint64 after = std::numeric_limits<qint64>::max();
        bool readable = false; // its values are known, so its issue was found or is none
        qint32 productId = 0;
    };
    struct Receipt
    {
        QDateTime when;
        QString station;
    };
    struct ReceiptKey
    {
        qint64 issue = 0;
        int position = 0;
        qint32 id = 0;
        bool operator==(const ReceiptKey&) const = default;
    };
    friend size_t qHash(const ReceiptKey& key, size_t seed)
    {
        return qHashMulti(seed, key.issue, key.position, key.id);
    }

    void Update(const QDateTime& now);
    void Clear();
    void Take(const JournalEvent& e);
    Issue* IssueOf(const JournalEvent& outcome);
    void Mark(const JournalEvent& outcome, char state);
    void TakeAltered(const JournalEvent& e);
    // An issue's vouchers as its reservation's line names them, none accounted for yet.
    static Issue ReservedIssue(const JournalEvent& reservation);
    // The first altered line after the reservation of running number sequence that might be
    // what was said of its vouchers: one about the product, or one whose values are not known.
    const AlteredLine* AlteredAfter(qint64 sequence, qint32 productId) const;
    const AlteredLine* InterruptedAfter(qint64 sequence) const;
    // The altered line that stands where the line of running number sequence would be.
    const AlteredLine* AlteredAt(qint64 sequence) const;

    QString m_catalogueFile;
    QString m_folder;
    QByteArray m_key;
    JournalFollower m_follower;
    JournalWriter m_writer;
    // What the same reading says of the shop's key.
    VoucherKey m_keys;
    QVector<Issue> m_issues;
    QHash<qint64, QVector<int>> m_bySequence;
    // A station's issues of a product, newest last: where an outcome line belongs.
    QHash<QPair<QString, qint32>, QVector<int>> m_byProduct;
    QHash<qint32, QVector<int>> m_byId;
    QHash<ReceiptKey, Receipt> m_received;
    // Hand-ins whose lines are not as a station wrote them.
    QHash<ReceiptKey, QString> m_receivedAltered;
    QVector<AlteredLine> m_altered;
    QVector<AlteredLine> m_interrupted;
    qint64 m_lastSequence = 0; // of the last good line
};
