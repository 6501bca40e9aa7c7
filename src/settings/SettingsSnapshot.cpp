/*
 * Finds the settings file, reads it and keeps its parsed lines for as long as its stamp proves
 * them current. A lookup in Value locates the file, probes it with Check and either answers from
 * the kept lines or calls Load, which reads the file and stores the result through Keep. An open
 * scope skips the locating and probing once one read has looked. The mutex guards the kept state
 * but is released during file access, so state may change between two locked blocks and is tested
 * again.
 */
#include "settings/SettingsSnapshot.h"

#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/DataFileLink.h"
#include "common/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A settings file is a few hundred bytes; a larger one is not one of ours, and reading it
// would stall the program.
constexpr qint64 MaxFileSize = 1024 * 1024;

bool Before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A file changed twice within one tick of the clock that stamps files, to the same size,
// keeps its stamp; so a stamp is trusted only once that tick has passed. The file times
// come from the kernel's coarse clock, read here before the file; a file system that keeps
// whole seconds only gets two of them.
bool Settled(const timespec& time, const timespec& now)
{
    // For a whole-second time of 100 s, a clock at 101.5 s gives the limit 99.5 and the file is
    // not settled; at 102.5 s the limit is 100.5 and it is. Other times need only be strictly
    // earlier than now.
    timespec limit = now;
    if (time.tv_nsec == 0)
        limit.tv_sec -= 2;
    return Before(time, limit);
}

QString FolderOf(const QString& file)
{
    return QFileInfo(file).absolutePath();
}

SettingsLocation At(const QString& file, bool folderMayBeLink)
{
    return {file, QFile::encodeName(file), folderMayBeLink};
}

} // namespace

// The change time is compared as well because a tool can set the modification time back after an
// edit, but that very act moves the change time.
bool SettingsSnapshot::Stamp::operator==(const Stamp& o) const
{
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

SettingsSnapshot::Stamp SettingsSnapshot::StampOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

SettingsLocation SettingsSnapshot::Locate()
{
    const QString base = AppPath();
    const QString computer = ComputerNameCapitalized();
    Paths paths;
    {
        const std::lock_guard lock(m_mutex);
        // The path strings are built again only when the folder or computer name differs. Which of
        // the two places applies is tested on disk at each call, so a Config folder created while
        // the program runs is picked up.
        if (!m_paths || m_paths->base != base || m_paths->computer != computer) {
            const QString name = computer + QStringLiteral(".ini");
            const QString config = base + QStringLiteral("Config");
            // The names are appended to base without a separator, so base brings its own final
            // slash. It is cut off here for the comparison: "/opt/Config/" becomes "/opt/Config"
            // and counts as a folder that may be a link.
            const QStringView folder = QStringView(base).chopped(base.endsWith(u'/') ? 1 : 0);
            m_paths =
                Paths{base, computer, QFile::encodeName(config), At(config + u'/' + name, false),
                      At(base + name, folder == u"Config" || folder.endsWith(u"/Config"))};
        }
        paths = *m_paths;
    }
    struct stat info;
    if (::lstat(paths.configEncoded.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return paths.inConfig;
        // lstat described the link itself; stat overwrites info with its target, so the second
        // S_ISDIR asks about the target. A broken link, or one to something else, falls through to
        // the file beside the program.
        if (S_ISLNK(info.st_mode) && ::stat(paths.configEncoded.constData(), &info) == 0 &&
            S_ISDIR(info.st_mode)) {
            // Set on the local copy, not in m_paths, so the mark does not outlast the link.
            paths.inConfig.folderMayBeLink = true;
            return paths.inConfig;
        }
    }
    return paths.beside;
}

QString SettingsSnapshot::ForeignLink(const SettingsLocation& where)
{
    QString error = ForeignLinkError(where.file);
    if (error.isEmpty() && where.folderMayBeLink)
        error = ForeignLinkError(FolderOf(where.file));
    return error;
}

SettingsSnapshot::Probe SettingsSnapshot::Check(const SettingsLocation& where)
{
    if (where.folderMayBeLink && !ForeignLinkError(FolderOf(where.file)).isEmpty())
        return {Probe::Unreadable, {}};
    // Reads errno, so it must run straight after the failed call. The distinction matters to
    // ConfigWrite: Missing lets it create the file, while any other error, such as denied access,
    // makes it refuse.
    const auto missing = [] {
        return Probe{errno == ENOENT || errno == ENOTDIR ? Probe::Missing : Probe::Unreadable, {}};
    };
    struct stat info;
    if (::lstat(where.encoded.constData(), &info) != 0)
        return missing();
    Probe::Kind kind = Probe::Plain;
    if (S_ISLNK(info.st_mode)) {
        if (!ForeignLinkError(where.file).isEmpty())
            return {Probe::Unreadable, {}};
        // A permitted link whose target does not exist ends up as Missing, not Unreadable.
        if (::stat(where.encoded.constData(), &info) != 0)
            return missing();
        kind = Probe::Link;
    }
    if (!S_ISREG(info.st_mode) || info.st_size > MaxFileSize)
        return {Probe::Unreadable, {}};
    return {kind, StampOf(info)};
}

// The caller holds m_mutex. Links, missing files and unreadable ones never pass, so outside a
// scope they are examined afresh at each read.
bool SettingsSnapshot::IsKept(const SettingsLocation& where, const Probe& probe) const
{
    return probe.kind == Probe::Plain && m_kept && m_kept->trusted &&
           m_kept->stamp == probe.stamp && m_kept->path == where.file;
}

std::optional<IniText> SettingsSnapshot::Lines(const SettingsLocation& where)
{
    const Probe probe = Check(where);
    {
        const std::lock_guard lock(m_mutex);
        if (IsKept(where, probe))
            return m_kept->lines;
    }
    // Load takes m_mutex itself, and the mutex is not recursive, so the lock above has to be
    // released first.
    return Load(where, probe);
}

std::optional<QString> SettingsSnapshot::Value(const QString& section, const QString& key)
{
    {
        const std::lock_guard lock(m_mutex);
        // Neither the stamp nor trusted is asked for here: within a scope even a missing, linked
        // or unreadable file is shared as first found. m_lookedInScope keeps out lines left over
        // from before the scope.
        if (m_scopes > 0 && m_lookedInScope && m_kept)
            return Lookup(section, key);
    }
    const SettingsLocation where = Locate();
    const Probe probe = Check(where);
    {
        const std::lock_guard lock(m_mutex);
        if (IsKept(where, probe)) {
            m_lookedInScope = m_scopes > 0;
            return Lookup(section, key);
        }
    }
    // The returned lines are not needed: Load has also stored them in m_kept, where Lookup can use
    // the memo.
    Load(where, probe);
    const std::lock_guard lock(m_mutex);
    if (!m_kept) // another thread forgot it meanwhile
        return std::nullopt;
    m_lookedInScope = m_scopes > 0;
    return Lookup(section, key);
}

// The caller holds m_mutex and has made sure that m_kept is set.
std::optional<QString> SettingsSnapshot::Lookup(const QString& section, const QString& key)
{
    if (!m_kept->lines)
        return std::nullopt;
    // The memo is keyed by key alone, so it serves one section at a time and is emptied when
    // another is asked for.
    if (m_kept->memoSection != section) {
        m_kept->memo.clear();
        m_kept->memoSection = section;
    }
    const auto found = m_kept->memo.constFind(key);
    if (found != m_kept->memo.cend())
        return *found;
    // A missing key is remembered too, as an empty optional, so asking for it again does not
    // search the lines again.
    return *m_kept->memo.insert(key, m_kept->lines->value(section, key));
}

std::optional<IniText> SettingsSnapshot::Load(const SettingsLocation& where, const Probe& probe)
{
    if (probe.kind == Probe::Missing) {
        // Kept untrusted: a scope can share the result, but the next read outside one checks again
        // and sees a file created since.
        Keep(where, {}, false, IniText(QString()));
        return IniText(QString());
    }
    if (probe.kind == Probe::Unreadable) {
        Keep(where, {}, false, std::nullopt);
        return std::nullopt;
    }
    // The clock must be read before the file: a write that comes later is then stamped no earlier
    // than now, and Settled rejects it.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // Checked again on the open file, which may have been replaced since; a link planted
    // meanwhile is not followed.
    FileDescriptor fd;
    try {
        // O_NONBLOCK keeps the open from hanging should a named pipe have taken the file's place.
        fd.Reset(OpenDataFile(where.file, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    } catch (const AppError&) {
        // another user's link, planted since the check: unreadable
    }
    struct stat info;
    std::optional<QByteArray> bytes;
    if (fd.Valid() && ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size <= MaxFileSize)
        bytes = ReadToEnd(fd.Get(), MaxFileSize);
    if (!bytes) {
        Keep(where, {}, false, std::nullopt);
        return std::nullopt;
    }
    IniText lines = IniText::fromBytes(*bytes);
    // Bytes beyond the size seen are a change under way: not a stamp to trust.
    const bool settled = probe.kind == Probe::Plain &&
                         qint64(bytes->size()) == qint64(info.st_size) &&
                         Settled(info.st_mtim, now) && Settled(info.st_ctim, now);
    // The stamp comes from the descriptor that was read, not from the probe, so a file swapped in
    // between is never stored under the old file's stamp. When not settled, the lines still answer
    // this read, but the next one outside a scope loads again.
    Keep(where, StampOf(info), settled, lines);
    const std::lock_guard lock(m_mutex);
    ++m_loads;
    return lines;
}

void SettingsSnapshot::Keep(const SettingsLocation& where, const Stamp& stamp, bool trusted,
                            std::optional<IniText> lines)
{
    const std::lock_guard lock(m_mutex);
    // The whole record is replaced, so values memorized from the earlier lines go with it.
    m_kept = Kept{where.file, stamp, trusted, std::move(lines), QString(), {}};
}

void SettingsSnapshot::Forget()
{
    const std::lock_guard lock(m_mutex);
    m_kept.reset();
    // Cleared as well, so that the next read within an open scope locates and probes the file
    // again.
    m_lookedInScope = false;
}

void SettingsSnapshot::BeginScope()
{
    const std::lock_guard lock(m_mutex);
    // Only the outermost scope resets the flag; an inner one goes on with the file as the outer
    // one found it.
    if (m_scopes++ == 0)
        m_lookedInScope = false;
}

void SettingsSnapshot::EndScope()
{
    const std::lock_guard lock(m_mutex);
    // Each call must match one BeginScope; leaving an inner scope keeps the sharing alive for the
    // outer one.
    if (--m_scopes == 0)
        m_lookedInScope = false;
}

quint64 SettingsSnapshot::Loads() const
{
    const std::lock_guard lock(m_mutex);
    return m_loads;
}
