#include "journal/JournalEvent.h"

QString JournalEvent::Where() const
{
    return QStringLiteral("linha %1 de %2").arg(line).arg(file);
}

qint64 JournalEvent::Value() const
{
    if (kind == JournalKind::Reduzido)
        return reduced;
    if (!IsSale() || count <= 0)
        return 0;
    qint64 value = 0;
    if (__builtin_mul_overflow(product.precoCurrency, qint64(count), &value))
        return -1;
    return value;
}
