#include "journal/JournalMonths.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString Prefix = QStringLiteral("Movimento-");

QString Beside(const QString& path, int months)
{
    const QDate month = JournalMonths::MonthOf(path);
    if (!month.isValid())
        return QString();
    return JournalMonths::FileFor(QFileInfo(path).absolutePath(), month.addMonths(months));
}

} // namespace

namespace JournalMonths {

QString FileFor(const QString& folder, const QDate& month)
{
    return QDir(folder).filePath(Prefix + month.toString(QStringLiteral("yyyy-MM")) +
                                 QStringLiteral(".csv"));
}

QDate MonthOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(Prefix))
        return QDate();
    return QDate::fromString(name.mid(Prefix.size(), 7) + QStringLiteral("-01"),
                             QStringLiteral("yyyy-MM-dd"));
}

QString Previous(const QString& path)
{
    return Beside(path, -1);
}

QString Next(const QString& path)
{
    return Beside(path, 1);
}

QString ShortName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace JournalMonths
