#pragma once

#include "common/AppError.h"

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
// created. Raises AppError saying what failed and the system's word for why ("No space left
// on device"); the old file is then as it was. Raises FileNotSynced when only the folder's
// flush after the replacement failed: the new content is then what the file holds.
// mayReplace, when given, is called right before the old file is replaced; what it raises
// cancels the write and leaves here.
void WriteFileAtomically(const QString& path, const QByteArray& data,
                         const std::function<void()>& mayReplace = {});

// The same with the content made while it is written: produce hands it to the sink piece
// by piece, and stops when the sink answers false (a write failed). A content of megabytes
// is then never held whole.
using ByteSink = std::function<bool(const char* data, qsizetype size)>;
void WriteFileAtomically(const QString& path, const std::function<void(const ByteSink&)>& produce,
                         const std::function<void()>& mayReplace = {});

// The new file is in place, but the folder could not be flushed to disk: the change stands,
// and only a power cut could still lose it.
class FileNotSynced : public AppError
{
public:
    using AppError::AppError;
};

// Test seam: when set, it is asked before each step and a true answer makes that step fail.
void SetAtomicFaultHook(std::function<bool(AtomicStep)> hook);
