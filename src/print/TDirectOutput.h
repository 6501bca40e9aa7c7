#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// The open output of direct mode: a file, a device (a serial line is put in raw mode) or a
// network printer at tcp://HOST:PORT. Bytes are buffered and reach the output when the
// buffer fills and at Close; a failed write or close raises the input/output error.
class TDirectOutput
{
public:
    // How a target is reached.
    enum class Target
    {
        // A file or device path used as given: a file is created or emptied, a missing
        // device under /dev is an error.
        Path,
        // A file of the data folder (FILE.TXT): as Path, but another user's symbolic link
        // in its place is never followed.
        DataFile,
        // The device the settings name for a port: only a character device or a FIFO is
        // written to; nothing is created or emptied.
        PortDevice
    };

    // Null when the target cannot be opened, with *failure saying why in a line for the
    // operator: the device or address and the reason, or the refused link. name is what
    // messages call it, the port for a PortDevice.
    static std::unique_ptr<TDirectOutput> Open(const QString& target, const QString& name,
                                               Target how = Target::Path,
                                               QString* failure = nullptr);
    ~TDirectOutput();
    TDirectOutput(const TDirectOutput&) = delete;
    TDirectOutput& operator=(const TDirectOutput&) = delete;

    void Write(const QByteArray& bytes);
    // A network printer then has a few seconds to close its side; a reset or a read error
    // in that time fails the print as a write error does.
    void Close();

    // Test seam: the wait for a network printer's close; below 0 restores the default.
    static void SetNetworkCloseWait(int milliseconds);
    // Test seam: the wait for a network printer to accept the connection; below 0 restores
    // the default.
    static void SetConnectTimeout(int milliseconds);

private:
    enum class Kind
    {
        File,
        Pipe,
        Socket
    };

    TDirectOutput(int fd, const QString& name);
    void Flush();

    int FFd;
    Kind FKind = Kind::File;
    QString FName;
    QByteArray FBuffer;
};
