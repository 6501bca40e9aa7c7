#pragma once

#include "dataset/TProductRecord.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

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

    // Read's two ways. The form this program writes is read in one pass over the bytes;
    // anything else (another writer's layout, references, row states, every error) is left
    // to the XML reader, and ReadWrittenForm gives nullopt. Both give the same rows for
    // whatever ReadWrittenForm reads.
    static std::optional<QVector<TProductRecord>> ReadWrittenForm(const QByteArray& bytes);
    static QVector<TProductRecord> ReadAnyForm(const QByteArray& bytes, const QString& fileName);
};
