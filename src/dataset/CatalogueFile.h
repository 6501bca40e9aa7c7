#pragma once

#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "dataset/TProductRecord.h"

#include <QString>
#include <QVector>
#include <functional>
#include <sys/types.h>

// What identifies one version of the catalogue file. Every write replaces the file by a
// new one, so a new inode says it changed even when size and time do not.
struct FileStamp
{
    bool exists = false;
    bool known = true; // false: nothing is known, any file counts as changed
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;

    static FileStamp Unknown()
    {
        FileStamp stamp;
        stamp.known = false;
        return stamp;
    }
    // Opens the file to ask, which makes a network mount look at the server.
    static FileStamp Of(const QString& path);

    bool operator==(const FileStamp& other) const
    {
        return known && other.known && exists == other.exists && device == other.device &&
               inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
    }
};

struct CatalogueFile
{
    QVector<TProductRecord> records;
    FileStamp stamp;
};

// Reads and parses the catalogue; a missing file gives no records. A file that is not a
// regular file, is too large or cannot be read or parsed raises AppError.
CatalogueFile ReadCatalogueFile(const QString& path);
// Starts reading path on a thread of its own; the next ReadCatalogueFile(path) then gives
// what it read (or raises what it raised), a version of the file as good as one read then.
// For the start, where the windows are built meanwhile.
void ReadCatalogueFileAhead(const QString& path);
// The new catalogue file is in place, but the folder could not be flushed to disk: the
// change stands, and only a power cut could still lose it.
using CatalogueNotSynced = FileNotSynced;

// Replaces the catalogue at path atomically with records; raises AppError and leaves the
// old file as it was when that fails, or CatalogueNotSynced when only the folder's flush
// after the replacement failed. mayReplace as WriteFileAtomically's.
void WriteCatalogueFile(const QString& path, const QVector<TProductRecord>& records,
                        const std::function<void()>& mayReplace = {});
