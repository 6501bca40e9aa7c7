#pragma once

#include "settings/IniText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <ctime>
#include <mutex>
#include <optional>
#include <sys/types.h>

// Where the settings file is: beside the program, or in its Config folder when that exists.
struct SettingsLocation
{
    QString file;
    QByteArray encoded; // file, as the system takes it
    // The file's folder is called Config and may be a symbolic link: the Config folder
    // when it is one, or the program's own folder when it bears that name.
    bool folderMayBeLink = false;
};

// The settings file's lines as last read. A voucher reads about twenty keys, and reading and
// parsing the file for each was most of its cost; so the lines, and the values looked up in
// them, are kept and used again while the file's stamp shows no change. A hand edit still
// shows at the next read.
class SettingsSnapshot
{
public:
    SettingsLocation Locate();
    // Empty, or the message naming another user's link in place of the file or its folder.
    static QString ForeignLink(const SettingsLocation& where);

    // The lines of the file: empty for a missing file. Nothing when the file is there but
    // cannot be read whole (no rights, an I/O error, too large, not a plain file, another
    // user's link): reads then give the defaults, and a write must not replace what it
    // never saw.
    std::optional<IniText> Lines(const SettingsLocation& where);
    // IniText::value of the file's lines; nothing as well when the file cannot be read.
    std::optional<QString> Value(const QString& section, const QString& key);
    // After a write: the file is another one now.
    void Forget();
    quint64 Loads() const;

    // While a scope is open, reads after the first take the file as the first one found it,
    // without looking at it again; a write ends that.
    void BeginScope();
    void EndScope();

private:
    // What changes when the file does: a replacement shows in the inode, an edit in place in
    // the size or the times, another file in the path.
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp& other) const;
    };
    struct Probe
    {
        enum Kind
        {
            Missing,
            Unreadable,
            Plain, // a plain file, which may be kept
            Link   // the operator's own link, read afresh each time
        } kind;
        Stamp stamp;
    };
    struct Kept
    {
        QString path;
        Stamp stamp;
        bool trusted = false;         // the stamp tells every later change
        std::optional<IniText> lines; // nothing: the file cannot be read
        QString memoSection;
        QHash<QString, std::optional<QString>> memo; // by key, as the caller spelt it
    };
    // The paths that follow from the program's folder and the computer's name.
    struct Paths
    {
        QString base;
        QString computer;
        QByteArray configEncoded;
        SettingsLocation inConfig;
        SettingsLocation beside;
    };

    static Stamp StampOf(const struct stat& info);
    static Probe Check(const SettingsLocation& where);
    bool IsKept(const SettingsLocation& where, const Probe& probe) const;
    // Reads the file as the probe found it and keeps what it read.
    std::optional<IniText> Load(const SettingsLocation& where, const Probe& probe);
    void Keep(const SettingsLocation& where, const Stamp& stamp, bool trusted,
              std::optional<IniText> lines);
    std::optional<QString> Lookup(const QString& section, const QString& key);

    mutable std::mutex m_mutex;
    std::optional<Paths> m_paths;
    std::optional<Kept> m_kept;
    quint64 m_loads = 0;
    int m_scopes = 0;
    bool m_lookedInScope = false; // m_kept is what the open scope's first read found
};
