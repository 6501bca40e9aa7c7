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
    // Null when the target cannot be opened, with the system's error number in *error (0
    // when there is none, as for a malformed network address). name is what error
    // messages call it.
    static std::unique_ptr<TDirectOutput> Open(const QString& target, const QString& name,
                                               int* error = nullptr);
    ~TDirectOutput();
    TDirectOutput(const TDirectOutput&) = delete;
    TDirectOutput& operator=(const TDirectOutput&) = delete;

    void Write(const QByteArray& bytes);
    // A network printer then has a few seconds to close its side; a reset or a read error
    // in that time fails the print as a write error does.
    void Close();

    // Test seam: the wait for a network printer's close; below 0 restores the default.
    static void SetNetworkCloseWait(int milliseconds);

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
