#include "journal/Journal.h"

#include "journal/JournalColumns.h"
#include "journal/JournalFieldText.h"
#include "journal/JournalLine.h"
#include "journal/JournalMonths.h"
#include "journal/JournalReader.h"
#include "journal/JournalValues.h"
#include "journal/JournalWriter.h"
#include "journal/RealJournalDisk.h"

#include <QFileInfo>

namespace Journal {

QString FileFor(const QString& folder, const QDate& month)
{
    return JournalMonths::FileFor(folder, month);
}

QVector<JournalEvent> Read(const QString& path)
{
    return JournalReader(RealJournalDisk::Instance()).Read(path);
}

qint64 Append(const QString& path, const QVector<JournalEvent>& events)
{
    JournalWriter writer(RealJournalDisk::Instance(), QFileInfo(path).absolutePath());
    return writer.Append(events);
}

QByteArray Header()
{
    return JournalLayout::Header();
}

QByteArray Line(const JournalEvent& event, JournalChain& chain)
{
    return JournalLine::Of(event, chain);
}

QString MoneyText(qint64 currency)
{
    return JournalFieldText::Money(currency);
}

std::optional<qint64> ParseMoneyText(QStringView text)
{
    return JournalValues::ParseAmount(text.toUtf8());
}

} // namespace Journal
