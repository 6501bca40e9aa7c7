#pragma once

#include "dataset/TProductRecord.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// Reads the catalogue from an XML data packet. The bytes are Windows-1252 whatever the
// declaration says. Rows whose state marks them as an earlier version or as deleted are
// left out; all other rows are the catalogue, in file order.
class TProductPacketReader
{
public:
    // Raises AppError naming fileName, what is wrong and the line and column where it is.
    static QVector<TProductRecord> Read(const QByteArray& bytes, const QString& fileName);
};
