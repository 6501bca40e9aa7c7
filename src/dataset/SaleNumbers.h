#pragma once

#include "journal/JournalFollower.h"
#include "journal/RealJournalDisk.h"

#include <QDateTime>
#include <QString>

// The running number of the last sale, as the journal tells it: the highest a sale's line
// names, back to the last month that holds one. Numbers only go up; one that was recorded
// and then undone is not given again. A fold over the journal's follower, which reads back
// once and then only what was appended since.
class SaleNumbers
{
public:
    explicit SaleNumbers(QString folder = QString(),
                         JournalDisk& disk = RealJournalDisk::Instance());

    void SetFolder(const QString& folder);
    // Brings the number up to the journal as it stands at now; raises AppError when a file of
    // it cannot be read.
    void Update(const QDateTime& now);
    // 0 before the first sale.
    qint64 Last() const { return m_last; }

    // How many months back the first reading looks for a sale.
    static constexpr int MonthsBack = 12;

private:
    JournalFollower m_follower;
    qint64 m_last = 0;
};
