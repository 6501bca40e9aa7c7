#include "journal/JournalReader.h"

#include "common/AppError.h"
#include "common/SystemError.h"
#include "journal/JournalDiskFile.h"
#include "journal/JournalLineReader.h"
#include "journal/JournalMonths.h"
#include "journal/JournalUndo.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr qint64 MaxJournalBytes = 512LL * 1024 * 1024;
// How far back from a file's end its last line is looked for.
constexpr qint64 TailBytes = 64 * 1024;
// The end of a long file read first when only its last runs of lines are wanted.
constexpr qint64 EndWindowBytes = 2 * 1024 * 1024;
const QByteArray Bom = "\xEF\xBB\xBF";
// The most of this process's own appends kept for a reader that has not come for them.
constexpr qsizetype MostKnownBytes = 64 * 1024;
// Lines read before the first one wanted, so that its check and an undo of a line before it
// are judged as a whole read judges them.
constexpr qsizetype LeadLines = 300;

// The bytes of the byte-order mark and the header line at the start of text; 0 while the
// header is not whole yet.
qsizetype HeaderBytes(QByteArrayView text)
{
    const qsizetype bom = text.startsWith(Bom) ? Bom.size() : 0;
    const qsizetype end = text.indexOf('\n', bom);
    return end < 0 ? 0 : end + 1;
}

// Where the chain stands after the last checked line of bytes; cutOff when bytes begin
// inside the file, so that their first line may be a piece of one.
JournalChain ChainAtEndOf(QByteArrayView bytes, bool cutOff)
{
    JournalChain chain;
    JournalLineReader reader;
    JournalLineReader::Parsed parsed;
    qsizetype end = bytes.size();
    while (end > 0) {
        const qsizetype lineEnd = bytes[end - 1] == '\n' ? end - 1 : end;
        const qsizetype newline = lineEnd > 0 ? bytes.lastIndexOf('\n', lineEnd - 1) : -1;
        if (newline < 0 && cutOff)
            break;
        const qsizetype start = newline + 1;
        qsizetype length = lineEnd - start;
        while (length > 0 && bytes[start + length - 1] == '\r')
            --length;
        if (reader.Parse(bytes.sliced(start, length), parsed) && parsed.line.checked) {
            chain.lastCheck = chain.goodCheck = parsed.line.check;
            chain.lastSequence = chain.goodSequence = parsed.event.sequence;
            return chain;
        }
        end = start;
    }
    return chain;
}

// Where the line before the one starting at at begins; at itself at the first line.
qsizetype PreviousLineStart(QByteArrayView text, qsizetype at, qsizetype first)
{
    if (at <= first)
        return first;
    const qsizetype newline = at >= 2 ? text.lastIndexOf('\n', at - 2) : -1;
    return std::max(first, newline + 1);
}

// Back from the end of text to the first line of the runs-th last run of lines that stops
// names; first when there are fewer.
qsizetype StartOfRuns(QByteArrayView text, qsizetype first,
                      const std::function<bool(JournalKind)>& stops, int runs)
{
    JournalLineReader reader;
    const auto stopsAt = [&](qsizetype at) {
        const qsizetype end = text.indexOf('\n', at);
        const std::optional<JournalKind> kind =
            reader.CheckedKindOf(text.sliced(at, (end < 0 ? text.size() : end) - at));
        return kind && stops(*kind);
    };
    int found = 0;
    qsizetype runStart = -1;
    for (qsizetype at = PreviousLineStart(text, text.size() + 1, first);;) {
        if (stopsAt(at)) {
            runStart = at;
        } else if (runStart >= 0) {
            if (++found == runs)
                return runStart;
            runStart = -1;
        }
        if (at == first)
            return runStart >= 0 && ++found == runs ? runStart : first;
        at = PreviousLineStart(text, at, first);
    }
}

} // namespace

void FailJournalRead(const QString& path, int error)
{
    throw AppError(QStringLiteral("Não foi possível ler o movimento %1: %2")
                       .arg(QDir::toNativeSeparators(path), SystemErrorText(error)));
}

void JournalTail::Told(qint64 offset, const QByteArray& bytes, const JournalDisk::Info& after)
{
    if (known.isEmpty() || knownFrom + known.size() != offset) {
        known.clear();
        knownFrom = offset;
    }
    if (known.size() + bytes.size() > MostKnownBytes) {
        known.clear();
        return;
    }
    known += bytes;
    knownAfter = after;
}

JournalReader::JournalReader(JournalDisk& disk) : m_disk(disk) {}

std::optional<QByteArray> JournalReader::TakeKnown(JournalTail& tail)
{
    QByteArray known = std::exchange(tail.known, QByteArray());
    if (known.isEmpty() || !tail.read || tail.offset == 0 || tail.knownFrom != tail.offset)
        return std::nullopt;
    // Another station's line, an editor's save or a cut all change the file's size, inode or
    // time: then it is read.
    JournalDisk::Info info;
    const JournalDisk::Info& after = tail.knownAfter;
    if (m_disk.StatPath(tail.path, info) != 0 || !info.regular || info.device != tail.device ||
        info.inode != tail.inode || info.device != after.device || info.inode != after.inode ||
        info.size != after.size || info.modifiedNs != after.modifiedNs ||
        info.size != tail.offset + known.size())
        return std::nullopt;
    return known;
}

JournalChain JournalReader::ChainAtEnd(int fd, qint64 size)
{
    // A few lines' worth first, which is where it nearly always is.
    JournalChain chain;
    for (const qint64 window : {qint64(4096), TailBytes}) {
        const qint64 from = std::max<qint64>(0, size - window);
        const std::optional<QByteArray> bytes = ReadDiskAt(m_disk, fd, from, size - from);
        chain = bytes ? ChainAtEndOf(*bytes, from > 0) : JournalChain();
        if (chain.lastSequence > 0 || from == 0)
            break;
    }
    return chain;
}

JournalChain JournalReader::ChainBefore(const QString& path)
{
    const QString previous = JournalMonths::Previous(path);
    if (previous.isEmpty())
        return {};
    const JournalDiskFile file(m_disk, m_disk.OpenRead(previous));
    JournalDisk::Info info;
    if (!file.Valid() || m_disk.Stat(file.Get(), info) != 0 || !info.regular)
        return {};
    return ChainAtEnd(file.Get(), info.size);
}

JournalReader::NewLines JournalReader::ReadFrom(JournalTail& tail, bool unterminated,
                                                const std::function<bool(JournalKind)>& stops,
                                                int runs)
{
    NewLines result;
    std::optional<QByteArray> bytes = TakeKnown(tail);
    if (!bytes) {
        const JournalDiskFile file(m_disk, m_disk.OpenRead(tail.path));
        if (!file.Valid()) {
            if (errno != ENOENT)
                FailJournalRead(tail.path, errno);
            result.restarted = tail.read;
            tail = JournalTail{tail.path};
            return result;
        }
        JournalDisk::Info info;
        if (m_disk.Stat(file.Get(), info) != 0)
            FailJournalRead(tail.path, errno);
        const bool same = tail.read && info.device == tail.device && info.inode == tail.inode &&
                          info.size >= tail.offset;
        if (!same) {
            result.restarted = tail.read;
            tail = JournalTail{tail.path};
        }
        tail.read = true;
        tail.device = info.device;
        tail.inode = info.inode;
        // A long month read from its last runs on is read from its end back, as far as they go.
        if (tail.offset == 0 && runs > 0 && unterminated) {
            if (std::optional<QVector<JournalEvent>> events =
                    ReadLastRunsFromEnd(file, info, tail, stops, runs)) {
                result.events = std::move(*events);
                return result;
            }
        }
        bytes = file.ReadFrom(tail.offset, MaxJournalBytes - tail.offset, &info);
        if (!bytes)
            FailJournalRead(tail.path, errno);
    }
    const bool fromStart = tail.offset == 0;
    const QByteArrayView text(*bytes);
    qsizetype start = 0;
    if (fromStart) {
        start = HeaderBytes(text);
        if (start == 0)
            return result;
        tail.lines = 1;
    }
    const qsizetype whole = unterminated ? text.size() : text.lastIndexOf('\n') + 1;
    if (whole <= start) {
        tail.offset += start;
        return result;
    }
    // Reading from the last runs on: the lines before them only count, and lend the chain.
    qsizetype from = start;
    qsizetype lead = start;
    if (fromStart && runs > 0) {
        from = StartOfRuns(text.first(whole), start, stops, runs);
        lead = from;
        for (qsizetype i = 0; i < LeadLines && lead > start; ++i)
            lead = PreviousLineStart(text, lead, start);
    }
    if (fromStart)
        tail.chain = lead == start ? ChainBefore(tail.path)
                                   : ChainAtEndOf(text.sliced(start, lead - start), false);
    const qint64 leadLine = tail.lines + 1 + JournalLineEnds(text.sliced(start, lead - start));
    result.events = TakeLines(text.first(whole), lead, from, leadLine, tail);
    tail.lines += JournalLineEnds(text.sliced(start, whole - start));
    tail.offset += whole;
    return result;
}

QVector<JournalEvent> JournalReader::TakeLines(QByteArrayView text, qsizetype lead, qsizetype from,
                                               qint64 leadLine, JournalTail& tail)
{
    ParsedLines parsed = JournalLineReader::ParseAll(text.sliced(lead),
                                                     JournalMonths::ShortName(tail.path), leadLine);
    // The lines' bytes stay alive while the check is followed: a line may be read again.
    std::optional<JournalLineReader> again;
    JournalCheck::Follow(parsed, tail.chain, [&again](QByteArrayView line) {
        if (!again)
            again.emplace();
        return again->OtherReadings(line);
    });
    JournalUndo::Settle(parsed.events);
    if (from > lead) {
        const qint64 firstLine = leadLine + JournalLineEnds(text.sliced(lead, from - lead));
        const auto kept =
            std::find_if(parsed.events.begin(), parsed.events.end(),
                         [firstLine](const JournalEvent& e) { return e.line >= firstLine; });
        parsed.events.erase(parsed.events.begin(), kept);
    }
    return std::move(parsed.events);
}

std::optional<QVector<JournalEvent>>
JournalReader::ReadLastRunsFromEnd(const JournalDiskFile& file, const JournalDisk::Info& info,
                                   JournalTail& tail, const std::function<bool(JournalKind)>& stops,
                                   int runs)
{
    if (info.size > MaxJournalBytes)
        return std::nullopt;
    const std::optional<QByteArray> head = file.ReadAt(0, std::min<qint64>(info.size, TailBytes));
    if (!head)
        FailJournalRead(tail.path, errno);
    const qsizetype start = HeaderBytes(*head);
    if (start == 0)
        return std::nullopt;
    for (qint64 window = EndWindowBytes; window * 2 < info.size; window *= 4) {
        const std::optional<QByteArray> bytes = file.ReadAt(info.size - window, window);
        if (!bytes)
            FailJournalRead(tail.path, errno);
        const qsizetype newline = bytes->indexOf('\n');
        if (newline < 0)
            continue;
        // From the first whole line of the window on; the file's lines before it are only
        // counted. The runs, the lines before them and a checked line before those must all
        // be in the window, else a larger one is read.
        const qint64 windowStart = info.size - window + newline + 1;
        const QByteArrayView text = QByteArrayView(*bytes).sliced(newline + 1);
        const qsizetype from = StartOfRuns(text, 0, stops, runs);
        qsizetype lead = from;
        for (qsizetype i = 0; i < LeadLines && lead > 0; ++i)
            lead = PreviousLineStart(text, lead, 0);
        if (from == 0 || lead == 0)
            continue;
        const JournalChain chain = ChainAtEndOf(text.first(lead), false);
        if (chain.lastSequence == 0)
            continue;
        // The line ends before the window, a piece at a time.
        qint64 before = 0;
        for (qint64 at = start; at < windowStart;) {
            const std::optional<QByteArray> piece =
                file.ReadAt(at, std::min<qint64>(TailBytes * 16, windowStart - at));
            if (!piece || piece->isEmpty())
                FailJournalRead(tail.path, piece ? EIO : errno);
            before += JournalLineEnds(*piece);
            at += piece->size();
        }
        tail.lines = 1 + before;
        tail.chain = chain;
        const qint64 leadLine = tail.lines + 1 + JournalLineEnds(text.first(lead));
        QVector<JournalEvent> events = TakeLines(text, lead, from, leadLine, tail);
        tail.lines += JournalLineEnds(text);
        tail.offset = info.size;
        return events;
    }
    return std::nullopt;
}

QVector<JournalEvent> JournalReader::Read(const QString& path)
{
    JournalTail tail{path};
    return ReadFrom(tail, true).events;
}

JournalReader::NewLines JournalReader::ReadNew(JournalTail& tail)
{
    return ReadFrom(tail, false);
}

JournalReader::NewLines JournalReader::ReadToEnd(JournalTail& tail)
{
    return ReadFrom(tail, true);
}

JournalReader::NewLines JournalReader::ReadLastRuns(JournalTail& tail,
                                                    const std::function<bool(JournalKind)>& stops,
                                                    int runs)
{
    tail = JournalTail{tail.path};
    return ReadFrom(tail, true, stops, runs);
}
