#include "dataset/SaleNumbers.h"

SaleNumbers::SaleNumbers(QString folder, JournalDisk& disk)
    : m_follower(disk, {[](JournalKind kind) { return kind == JournalKind::Venda; }, MonthsBack},
                 std::move(folder))
{}

void SaleNumbers::SetFolder(const QString& folder)
{
    if (folder == m_follower.Folder())
        return;
    m_follower.SetFolder(folder);
    m_last = 0;
}

void SaleNumbers::Update(const QDateTime& now)
{
    JournalFollower::News news = m_follower.Update(now);
    if (news.restarted)
        m_last = 0;
    for (const JournalEvent& e : std::as_const(news.events)) {
        // A line a hand edit changed names no number a station gave.
        if (e.kind != JournalKind::Venda || e.standing == JournalEvent::Standing::Altered ||
            e.standing == JournalEvent::Standing::Interrupted)
            continue;
        m_last = std::max(m_last, e.sale);
    }
}
