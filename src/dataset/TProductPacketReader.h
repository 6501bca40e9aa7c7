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
    // A catalogue of 100,000 products takes about 10 MB; a file far beyond is not one.
    static constexpr qsizetype MaxCatalogueBytes = 64 * 1024 * 1024;
    // A row carries at most five attributes. Every element is held to this cap, which
    // keeps a tag with a huge attribute list from taking minutes to parse.
    static constexpr int MaxAttributes = 32;

    // Raises AppError naming fileName, what is wrong and the line and column where it is.
    static QVector<TProductRecord> Read(const QByteArray& bytes, const QString& fileName);
};
