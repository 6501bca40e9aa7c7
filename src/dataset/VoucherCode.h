#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

// A voucher's code: digits only, so that a scanner reads it as a compact CODE128 and a person
// can type it from the line beneath the bars. It names the issue (the journal's running
// number of the issue's reservation) and the voucher's place in it, and ends with a check
// made with the shop's key over those and the product and number they stand for, so that
// a code cannot be made up, altered, or moved to another voucher without the key.
struct VoucherCode
{
    qint64 issue = 0; // the reservation line's running number in the journal
    int position = 0; // 1 for the issue's first voucher
    quint32 check = 0;

    static constexpr int IssueDigits = 9;
    static constexpr int PositionDigits = 3;
    static constexpr int CheckDigits = 8;
    static constexpr int Length = IssueDigits + PositionDigits + CheckDigits;
    static constexpr qint64 LargestIssue = 999999999;
    static constexpr int LargestPosition = 999;

    // The code of the voucher at position of the issue, which holds number of product. Raises
    // AppError when the issue or position cannot be written in the code's digits.
    static VoucherCode Make(const QByteArray& key, qint64 issue, int position, qint32 productId,
                            qint64 number);
    // A code as scanned or typed: spaces, dashes and points between its digits are left out.
    // Nothing when it is not a code's digits.
    static std::optional<VoucherCode> Parse(QStringView typed);
    // Whether the check was made with key for this product and number.
    bool Holds(const QByteArray& key, qint32 productId, qint64 number) const;

    // The twenty digits, as the bars carry them.
    QString Digits() const;
    // The digits in groups of four, as printed beneath the bars for typing.
    QString Grouped() const;

private:
    static quint32 CheckOf(const QByteArray& key, qint64 issue, int position, qint32 productId,
                           qint64 number);
};
