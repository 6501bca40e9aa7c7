#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The steps of an atomic file replacement, in order. Writes go out in chunks, so the
// write step happens once per chunk.
enum class AtomicStep
{
    Open,
    Write,
    Sync,
    Commit,
    SyncFolder
};

// Replaces the file at path with data so that a crash or a full disk leaves either the
// old file or the new one, never a mix: a temporary file beside it is written, flushed to
// disk, renamed over the old one, and the directory is flushed. The directory is never
// created. Returns an empty text on success, otherwise what failed and the system's word
// for why ("No space left on device").
// mayReplace, when given, is asked right before the old file is replaced; a non-empty
// answer cancels the write and is returned.
QString WriteFileAtomically(const QString& path, const QByteArray& data,
                            const std::function<QString()>& mayReplace = {});

// The same, telling apart a failure after the new file took the old one's place (only the
// folder could not be flushed): the new content is then what the file holds.
struct AtomicWrite
{
    AtomicWrite() = default;
    // A failure that left the old file in place converts from its message.
    AtomicWrite(QString failure, bool newFileInPlace = false)
        : error(std::move(failure)), replaced(newFileInPlace)
    {}
    QString error;
    bool replaced = false;
};
AtomicWrite ReplaceFileAtomically(const QString& path, const QByteArray& data,
                                  const std::function<QString()>& mayReplace = {});

// The same with the content made while it is written: produce hands it to the sink piece
// by piece, and stops when the sink answers false (a write failed). A content of megabytes
// is then never held whole. The pieces are written on a thread of their own while produce,
// on the caller's, makes the next: the sink copies each, so its bytes may change as soon as
// it returns.
using ByteSink = std::function<bool(const char* data, qsizetype size)>;
AtomicWrite ReplaceFileAtomically(const QString& path,
                                  const std::function<void(const ByteSink&)>& produce,
                                  const std::function<QString()>& mayReplace = {});

// Test seam: when set, it is asked before each step and a true answer makes that step fail.
void SetAtomicFaultHook(std::function<bool(AtomicStep)> hook);
