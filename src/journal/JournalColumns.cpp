#include "journal/JournalColumns.h"

#include <QStringList>

namespace JournalLayout {

QByteArray Header()
{
    QStringList names;
    for (const JournalColumn& column : Columns)
        names << QString::fromUtf16(column.name.data(), qsizetype(column.name.size()));
    return names.join(u';').toUtf8() + "\r\n";
}

} // namespace JournalLayout
