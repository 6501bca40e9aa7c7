#include "journal/JournalWriter.h"

#include "common/AppError.h"
#include "common/SystemError.h"
#include "journal/JournalDiskFile.h"
#include "journal/JournalEnd.h"
#include "journal/JournalLine.h"
#include "journal/JournalMonths.h"
#include "journal/JournalNotFlushed.h"

#include <QDir>
#include <algorithm>
#include <cerrno>

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";

// A line that could not be written, or flushed (toDisk), or whose file could not be closed.
QString NotWrittenText(const QString& path, int error, bool toDisk = false)
{
    return (toDisk ? QStringLiteral("Não foi possível gravar o movimento em %1 no disco: %2")
                   : QStringLiteral("Não foi possível gravar o movimento em %1: %2"))
        .arg(QDir::toNativeSeparators(path), SystemErrorText(error));
}

[[noreturn]] void FailWrite(const QString& path, int error)
{
    throw AppError(NotWrittenText(path, error));
}

bool SameFile(const JournalDisk::Info& a, const JournalDisk::Info& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedNs == b.modifiedNs;
}

QString LinesText(qint64 first, qint64 last)
{
    return first == last ? QStringLiteral("a linha de sequência %1").arg(first)
                         : QStringLiteral("as linhas de sequência %1 a %2").arg(first).arg(last);
}

} // namespace

JournalWriter::JournalWriter(JournalDisk& disk, QString folder)
    : m_disk(disk), m_reader(disk), m_folder(std::move(folder))
{}

JournalWriter::~JournalWriter()
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    for (const Batch& batch : std::as_const(m_queue))
        m_disk.Close(batch.fd);
}

void JournalWriter::SetFolder(const QString& folder)
{
    m_folder = folder;
    m_month = MonthFiles();
    m_ends.clear();
}

QString JournalWriter::TargetFile(const QDate& day)
{
    const QDate month(day.year(), day.month(), 1);
    if (m_month.month != month)
        m_month = {month, JournalMonths::FileFor(m_folder, month),
                   JournalMonths::FileFor(m_folder, month.addMonths(1))};
    QString path = m_month.path;
    for (QString next = m_month.next;; next = JournalMonths::Next(next)) {
        const JournalDiskFile file(m_disk, m_disk.OpenRead(next));
        if (!file.Valid())
            return path;
        path = next;
    }
}

qint64 JournalWriter::Append(const QVector<JournalEvent>& events, bool flush)
{
    return Append(events, flush ? Flush::Now : Flush::Later);
}

qint64 JournalWriter::AppendFlushing(const QVector<JournalEvent>& events)
{
    return Append(events, Flush::Awaited);
}

qint64 JournalWriter::Append(const QVector<JournalEvent>& events, Flush flush)
{
    Mend();
    qint64 last = 0;
    for (qsizetype from = 0; from < events.size();) {
        // The events of one month in a row go to one file.
        const QDate month = events[from].when.date();
        qsizetype to = from + 1;
        while (to < events.size() && events[to].when.date().year() == month.year() &&
               events[to].when.date().month() == month.month())
            ++to;
        last = AppendTo(TargetFile(month), events.mid(from, to - from), flush);
        from = to;
    }
    return last;
}

void JournalWriter::WriteAllOrNothing(int fd, const QByteArray& bytes, qint64 size,
                                      const QString& path)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const qint64 written = m_disk.Write(fd, data, left);
        if (written <= 0) {
            const int error = written == 0 ? EIO : errno;
            // On failure the file is cut back, so that no piece of a line stays; what stays
            // when even that fails is closed off by the next append.
            m_disk.Truncate(fd, size);
            FailWrite(path, error);
        }
        data += written;
        left -= qsizetype(written);
    }
}

qint64 JournalWriter::AppendTo(const QString& path, const QVector<JournalEvent>& events,
                               Flush flush)
{
    JournalDiskFile file(m_disk, m_disk.OpenAppend(path));
    if (!file.Valid())
        FailWrite(path, errno);
    JournalDisk::Info info;
    if (m_disk.Stat(file.Get(), info) != 0)
        FailWrite(path, errno);
    if (!info.regular)
        FailWrite(path, EINVAL);
    QByteArray bytes;
    JournalChain chain;
    bool tornEnd = false;
    bool sameEnd = false;
    if (info.size == 0) {
        bytes = Bom + JournalLayout::Header();
        chain = m_reader.ChainBefore(path);
    } else {
        const auto known = m_ends.constFind(path);
        sameEnd = known != m_ends.cend() && SameFile(known->info, info);
        // A line torn by a power cut is closed off, so that the next one stands alone. The
        // file as this writer left it ends in its own line's end.
        char last = '\n';
        if (!sameEnd && m_disk.ReadAt(file.Get(), &last, 1, info.size - 1) != 1)
            FailWrite(path, errno);
        if (last == '\r')
            bytes = "\n";
        else if (last != '\n')
            bytes = "\r\n";
        tornEnd = last != '\n';
        chain = sameEnd ? known->chain : m_reader.ChainAtEnd(file.Get(), info.size);
    }
    // Lines left for the flushing thread after this writer's own last ones: nobody took any
    // since, and the record is for the thread to bring up once they are on disk.
    const bool endsCounters =
        std::any_of(events.cbegin(), events.cend(),
                    [](const JournalEvent& e) { return JournalKinds::EndsCounters(e.kind); });
    std::optional<JournalEndFile> record;
    if (flush == Flush::Now || !sameEnd || endsCounters)
        record.emplace(m_disk, m_folder);
    const std::optional<JournalEnd> kept = record ? record->Kept() : std::nullopt;
    JournalEnd end;
    bool closeChanged = false;
    if (kept)
        end.close = kept->close;
    else if (record && m_lastClose) {
        // A folder whose journal was written before the record: it is made from the journal.
        end.close = m_lastClose();
        closeChanged = true;
    }
    // A last line that a crash cut short may be the record's last: it was on disk whole
    // before someone's copy or a power cut's repair took its end.
    const qint64 found = chain.lastSequence;
    const bool cut = kept && kept->sequence > found + (tornEnd ? 1 : 0);
    const qint64 firstSequence = found + 1;
    if (cut && !events.isEmpty()) {
        JournalEvent gap;
        gap.when = events.first().when;
        gap.station = events.first().station;
        gap.kind = JournalKind::Lacuna;
        gap.first = found + 1;
        gap.last = kept->sequence;
        gap.count = qint32(gap.last - gap.first + 1);
        gap.detail =
            QStringLiteral("sequência esperada %1, encontrada %2").arg(kept->sequence).arg(found);
        bytes += JournalLine::Of(gap, chain);
        // The close the record kept was among the lines taken: it stands past what is left.
        if (end.close.sequence > found) {
            end.close.firstSequence = found + 1;
            end.close.sequence = found;
            closeChanged = true;
        }
    }
    qint64 closeFirst = 0;
    for (const JournalEvent& event : events) {
        bytes += JournalLine::Of(event, chain);
        if (closeFirst == 0 && JournalKinds::EndsCounters(event.kind))
            closeFirst = chain.lastSequence;
        if (const std::optional<JournalClose> close = m_closeOf ? m_closeOf(event) : std::nullopt) {
            end.close = *close;
            end.close.firstSequence = closeFirst ? closeFirst : chain.lastSequence;
            end.close.sequence = chain.lastSequence;
            end.close.when = event.when;
            closeChanged = true;
        }
    }
    end.sequence = chain.lastSequence;
    end.check = chain.lastCheck;
    end.resetPending = kept && kept->resetPending;
    // A crash may stop a reset between its lines and the catalogue: the record says so
    // first, and the next transaction of any station looks.
    if (endsCounters) {
        end.resetPending = true;
        JournalEnd begun = kept ? *kept : JournalEnd();
        begun.resetPending = true;
        if (record)
            record->Keep(begun);
    }
    WriteAllOrNothing(file.Get(), bytes, info.size, path);
    JournalDisk::Info after;
    if (m_disk.Stat(file.Get(), after) == 0) {
        m_ends.insert(path, KnownEnd{after, chain});
        if (m_appended)
            m_appended(path, info.size, bytes, after);
    } else {
        m_ends.remove(path);
    }
    if (flush != Flush::Now) {
        // On disk within a moment, without holding up the lock or the window; the record
        // follows the flush.
        Batch batch;
        batch.path = path;
        batch.fd = file.Release();
        batch.offset = info.size;
        batch.bytes = bytes;
        batch.firstSequence = firstSequence;
        batch.lastSequence = end.sequence;
        batch.folder = m_folder;
        batch.end = end;
        batch.closeChanged = closeChanged;
        batch.awaited = flush == Flush::Awaited;
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            if (batch.awaited)
                ++m_awaited;
            m_queue.push_back(std::move(batch));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Flushing(); });
        }
        m_wake.notify_one();
        return chain.lastSequence;
    }
    if (m_disk.Sync(file.Get()) != 0)
        throw JournalNotFlushed(NotWrittenText(path, errno, true));
    if (const int error = file.Close())
        throw JournalNotFlushed(NotWrittenText(path, error));
    try {
        record->Keep(end);
    } catch (const AppError& error) {
        // The lines are on disk, but what would tell of their removal is not kept.
        throw JournalNotFlushed(error.message());
    }
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_unkept.reset();
    }
    return chain.lastSequence;
}

bool JournalWriter::KeepFlushed(const QString& folder, const JournalEnd& mine, bool closeChanged,
                                bool make)
{
    JournalEndFile record(m_disk, folder);
    const std::optional<JournalEnd>& kept = record.Kept();
    JournalEnd made = mine;
    if (make && !kept && !closeChanged && m_lastClose) {
        // A folder whose journal was written before the record: it is made from the journal.
        made.close = m_lastClose();
        closeChanged = true;
    }
    // Another station's lines may have come after these, and been kept already; a record
    // to be made anew is made by an append that reads the journal's last close.
    if (kept ? kept->sequence >= mine.sequence : !closeChanged)
        return kept.has_value();
    JournalEnd end = made;
    if (kept && !closeChanged)
        end.close = kept->close;
    if (kept)
        end.resetPending = kept->resetPending;
    record.Keep(end);
    return true;
}

void JournalWriter::FinishReset()
{
    JournalEndFile record(m_disk, m_folder);
    if (!record.Kept() || !record.Kept()->resetPending)
        return;
    JournalEnd end = *record.Kept();
    end.resetPending = false;
    record.Keep(end);
}

bool JournalWriter::ResetUnfinished()
{
    const std::optional<JournalEnd> kept = JournalEndFile::Read(m_disk, m_folder);
    return kept && kept->resetPending;
}

void JournalWriter::Flushing()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            break;
        Batch batch = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        int error = m_disk.Sync(batch.fd) != 0 ? errno : 0;
        const bool syncFailed = error != 0;
        if (const int closed = m_disk.Close(batch.fd); !error)
            error = closed;
        batch.fd = -1;
        if (!error) {
            try {
                // While the one who awaits it still writes, as a rule; a record to be made
                // from the journal is left to it.
                batch.kept = KeepFlushed(batch.folder, batch.end, batch.closeChanged);
            } catch (const AppError& failure) {
                if (batch.awaited) {
                    batch.keepError = failure.message();
                } else {
                    // Taken up by the next append's record or by Close.
                    const std::lock_guard<std::mutex> guard(m_mutex);
                    m_unkept = batch;
                }
            }
        }
        lock.lock();
        m_busy = false;
        if (batch.awaited) {
            --m_awaited;
            batch.error = error;
            batch.closeFailed = error && !syncFailed;
            m_awaitedDone.append(std::move(batch));
        } else if (error) {
            batch.error = error;
            m_failed.append(std::move(batch));
        }
        if (m_queue.empty() || m_awaited == 0)
            m_idle.notify_all();
    }
}

void JournalWriter::AwaitFlush()
{
    QVector<Batch> done;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_awaited == 0; });
        done.swap(m_awaitedDone);
    }
    QStringList errors;
    for (const Batch& batch : std::as_const(done)) {
        if (batch.error) {
            errors << NotWrittenText(batch.path, batch.error, !batch.closeFailed);
        } else if (!batch.keepError.isEmpty()) {
            // The lines are on disk, but what would tell of their removal is not kept.
            errors << batch.keepError;
        } else {
            try {
                // Under the caller's lock, as a flush of its own keeps it.
                if (!batch.kept)
                    KeepFlushed(batch.folder, batch.end, batch.closeChanged, true);
                const std::lock_guard<std::mutex> guard(m_mutex);
                m_unkept.reset();
            } catch (const AppError& error) {
                errors << error.message();
            }
        }
    }
    if (!errors.isEmpty())
        throw JournalNotFlushed(errors.join(u'\n'));
}

void JournalWriter::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void JournalWriter::Mend()
{
    QVector<Batch> failed;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        failed.swap(m_failed);
    }
    QStringList lost;
    for (Batch& batch : failed) {
        try {
            Mend(batch);
        } catch (const AppError& error) {
            lost << error.message();
        }
    }
    if (!lost.isEmpty())
        throw AppError(lost.join(u'\n'));
}

void JournalWriter::Mend(Batch& batch)
{
    const QString where = QDir::toNativeSeparators(batch.path);
    const QString lines = LinesText(batch.firstSequence, batch.lastSequence);
    const QString failure = QStringLiteral("A gravação no disco de %1 do movimento %2 falhou: %3")
                                .arg(lines, where, SystemErrorText(batch.error));
    const auto lost = [&](int error) {
        throw AppError(failure + QStringLiteral("; elas não puderam ser gravadas de novo (%1) e "
                                                "podem faltar no movimento: confira as fichas "
                                                "dessas linhas.")
                                     .arg(SystemErrorText(error)));
    };
    JournalDiskFile file(m_disk, m_disk.OpenAppend(batch.path));
    if (!file.Valid())
        lost(errno);
    JournalDisk::Info info;
    if (m_disk.Stat(file.Get(), info) != 0)
        lost(errno);
    const qint64 end = batch.offset + batch.bytes.size();
    const std::optional<QByteArray> there =
        info.size >= end ? file.ReadAt(batch.offset, batch.bytes.size()) : std::nullopt;
    QString done;
    if (there && *there == batch.bytes) {
        done = QStringLiteral("elas estão no arquivo e foram gravadas no disco agora.");
    } else if (info.size == batch.offset) {
        WriteAllOrNothing(file.Get(), batch.bytes, info.size, batch.path);
        m_ends.remove(batch.path);
        done = QStringLiteral("elas faltavam no arquivo e foram gravadas de novo.");
    } else {
        lost(EIO);
    }
    if (m_disk.Sync(file.Get()) != 0)
        lost(errno);
    if (const int error = file.Close())
        lost(error);
    KeepFlushed(batch.folder, batch.end, batch.closeChanged);
    const QString message = failure + QStringLiteral("; ") + done;
    if (!m_warn)
        throw JournalNotFlushed(message);
    m_warn(message);
}

void JournalWriter::Close()
{
    WaitIdle();
    Mend();
    std::optional<Batch> unkept;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        unkept.swap(m_unkept);
    }
    if (unkept)
        KeepFlushed(unkept->folder, unkept->end, unkept->closeChanged);
}
