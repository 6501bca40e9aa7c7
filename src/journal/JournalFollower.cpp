#include "journal/JournalFollower.h"

#include "journal/JournalMonths.h"

#include <algorithm>
#include <iterator>

JournalFollower::JournalFollower(JournalDisk& disk, StopRule rule, QString folder)
    : m_reader(disk), m_rule(std::move(rule)), m_folder(std::move(folder))
{}

void JournalFollower::SetFolder(const QString& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_tails.clear();
    m_month = QDate();
}

JournalFollower::News JournalFollower::ReadFromStop(const QDateTime& now)
{
    m_tails.clear();
    QVector<QVector<JournalEvent>> months;
    const QDate thisMonth(now.date().year(), now.date().month(), 1);
    for (int back = 0; back < m_rule.monthsBack; ++back) {
        JournalTail tail{JournalMonths::FileFor(m_folder, thisMonth.addMonths(-back))};
        JournalReader::NewLines lines = m_rule.runs > 0 && m_rule.stops
                                            ? m_reader.ReadLastRuns(tail, m_rule.stops, m_rule.runs)
                                        : m_rule.tornTail ? m_reader.ReadToEnd(tail)
                                                          : m_reader.ReadNew(tail);
        m_tails.prepend(tail);
        const bool stops = m_rule.stops && std::any_of(lines.events.cbegin(), lines.events.cend(),
                                                       [this](const JournalEvent& e) {
                                                           return m_rule.stops(e.kind);
                                                       });
        months.prepend(std::move(lines.events));
        if (stops && back >= m_rule.monthsAtLeast)
            break;
    }
    // Months before the oldest file found are not there: they are not looked for at every
    // update. A month's file put back from a copy is read at the next reading from the stop.
    while (m_tails.size() > 1 && !m_tails.first().read)
        m_tails.removeFirst();
    News news;
    news.restarted = true;
    // Months without lines are most of them: a month read alone is handed on as it is.
    months.removeIf([](const QVector<JournalEvent>& events) { return events.isEmpty(); });
    if (months.size() <= 1) {
        if (!months.isEmpty())
            news.events = std::move(months.first());
        return news;
    }
    qsizetype size = 0;
    for (const QVector<JournalEvent>& events : std::as_const(months))
        size += events.size();
    news.events.reserve(size);
    for (QVector<JournalEvent>& events : months)
        std::move(events.begin(), events.end(), std::back_inserter(news.events));
    return news;
}

void JournalFollower::Told(const QString& path, qint64 offset, const QByteArray& bytes,
                           const JournalDisk::Info& after)
{
    for (JournalTail& tail : m_tails)
        if (tail.path == path)
            tail.Told(offset, bytes, after);
}

JournalFollower::News JournalFollower::Update(const QDateTime& now)
{
    if (m_tails.isEmpty())
        return ReadFromStop(now);
    const QDate month(now.date().year(), now.date().month(), 1);
    if (month != m_month) {
        m_month = month;
        m_monthFile = JournalMonths::FileFor(m_folder, month);
    }
    if (m_tails.last().path != m_monthFile)
        m_tails.append(JournalTail{m_monthFile});
    News news;
    for (JournalTail& tail : m_tails) {
        JournalReader::NewLines lines = m_reader.ReadNew(tail);
        // A file saved over by an editor may differ anywhere: start again.
        if (lines.restarted)
            return ReadFromStop(now);
        news.events += std::move(lines.events);
    }
    return news;
}
