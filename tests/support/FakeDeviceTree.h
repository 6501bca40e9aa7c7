#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// A computer's /dev and /sys in a temporary folder, built file by file: device nodes, sysfs
// attributes and the links between them, as the kernel lays them out.
class FakeDeviceTree
{
public:
    QString dev() const { return m_dir.path() + QStringLiteral("/dev"); }
    QString sys() const { return m_dir.path() + QStringLiteral("/sys"); }
    // relative is under the tree's root: "dev/usb/lp0", "sys/class/tty/ttyS0/type".
    QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }

    // A character device with the numbers of /dev/null. False where this user may not make
    // one (only root may).
    bool charDevice(const QString& relative) const
    {
        return ::mknod(Prepared(relative).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }
    bool fifo(const QString& relative) const
    {
        return ::mkfifo(Prepared(relative).constData(), 0600) == 0;
    }
    // A plain file, or a sysfs attribute, with text followed by a line end as sysfs gives it.
    void write(const QString& relative, const QString& text) const
    {
        QFile file(QFile::decodeName(Prepared(relative)));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8() + '\n');
    }
    void folder(const QString& relative) const { QDir().mkpath(path(relative)); }
    // A symbolic link at relative to target, a path relative to the link's folder as the
    // kernel writes them ("../../../devices/...").
    void link(const QString& relative, const QString& target) const
    {
        ::symlink(QFile::encodeName(target).constData(), Prepared(relative).constData());
    }

private:
    QByteArray Prepared(const QString& relative) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        return QFile::encodeName(full);
    }

    QTemporaryDir m_dir;
};
