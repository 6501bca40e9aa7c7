/*
 * Builds a voucher's twenty-digit code and reads it back. Make checks the ranges and takes the
 * check from CheckOf, a keyed hash cut down to eight digits. Parse undoes Digits and Grouped
 * without any key, so a parsed code has the right form but proves nothing until Holds recomputes
 * the check for the product and number the caller expects.
 */
#include "dataset/VoucherCode.h"

#include "common/AppError.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QtEndian>

namespace {
constexpr quint32 CheckModulus = 100000000; // CheckDigits
} // namespace

// HMAC-SHA256 over the label and four eight-byte little-endian integers, so every station hashes
// the same bytes whatever its byte order. Changing the label, the order or the widths would make
// Holds refuse codes already printed.
quint32 VoucherCode::CheckOf(const QByteArray& key, qint64 issue, int position, qint32 productId,
                             qint64 number)
{
    // The values as fixed-width numbers after a label, so that no two vouchers hash alike.
    QByteArray message = "FICHA1";
    for (const qint64 value : {issue, qint64(position), qint64(productId), number}) {
        const quint64 le = qToLittleEndian(quint64(value));
        message.append(reinterpret_cast<const char*>(&le), sizeof le);
    }
    const QByteArray mac =
        QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
    // The first eight bytes of the hash, reduced below 100000000 so that the check fits
    // CheckDigits.
    return quint32(qFromBigEndian<quint64>(mac.constData()) % CheckModulus);
}

VoucherCode VoucherCode::Make(const QByteArray& key, qint64 issue, int position, qint32 productId,
                              qint64 number)
{
    // A larger value would widen its field in Digits and shift the ones after it.
    if (issue < 1 || issue > LargestIssue || position < 1 || position > LargestPosition)
        throw AppError(QStringLiteral("O código da ficha %1 não pôde ser gerado: o movimento "
                                      "passou de %2 linhas ou a emissão de %3 fichas.")
                           .arg(number)
                           .arg(LargestIssue)
                           .arg(LargestPosition));
    return VoucherCode{issue, position, CheckOf(key, issue, position, productId, number)};
}

std::optional<VoucherCode> VoucherCode::Parse(QStringView typed)
{
    QString digits;
    for (const QChar c : typed) {
        if (c.isSpace() || c == u'-' || c == u'.')
            continue;
        // Plain 0 to 9, so digits of other scripts are refused too.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digits += c;
    }
    if (digits.size() != Length)
        return std::nullopt;
    VoucherCode code;
    code.issue = digits.left(IssueDigits).toLongLong();
    code.position = digits.mid(IssueDigits, PositionDigits).toInt();
    code.check = digits.right(CheckDigits).toUInt();
    if (code.issue < 1 || code.position < 1)
        return std::nullopt;
    return code;
}

bool VoucherCode::Holds(const QByteArray& key, qint32 productId, qint64 number) const
{
    return !key.isEmpty() && check == CheckOf(key, issue, position, productId, number);
}

QString VoucherCode::Digits() const
{
    // Zero padding keeps each field at its place for Parse: issue 42, position 3 and check 1234567
    // give 00000004200301234567, which Grouped shows as 0000 0004 2003 0123 4567.
    return QStringLiteral("%1%2%3")
        .arg(issue, IssueDigits, 10, QLatin1Char('0'))
        .arg(position, PositionDigits, 10, QLatin1Char('0'))
        .arg(check, CheckDigits, 10, QLatin1Char('0'));
}

QString VoucherCode::Grouped() const
{
    const QString digits = Digits();
    QString grouped;
    for (int i = 0; i < digits.size(); i += 4) {
        if (i > 0)
            grouped += u' ';
        grouped += digits.mid(i, 4);
    }
    return grouped;
}
