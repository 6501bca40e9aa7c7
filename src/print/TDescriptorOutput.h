#pragma once

#include "common/FileDescriptor.h"
#include "print/TDirectOutput.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// What the direct outputs share: an open descriptor and the bytes kept for it, which go out
// when the buffer fills and at Close. A FIFO whose reader has gone fails the write instead
// of ending the program.
class TDescriptorOutput : public TDirectOutput
{
public:
    // An output that was not closed was abandoned by a failing print: what is still kept is
    // dropped and the descriptor released.
    ~TDescriptorOutput() override = default;

    void Write(const QByteArray& bytes) override;
    void Close() override;
    bool CanAnswer() const override { return FCanAnswer; }
    std::optional<PrinterStatus> AskStatus(int waitMs) override;

protected:
    // name is what messages call the output: its port.
    TDescriptorOutput(FileDescriptor fd, const QString& name);

    // Writes some of the bytes: how many, or -1 with errno set.
    virtual ssize_t WriteSome(const char* data, size_t size);
    // After the last byte went out: 0 when the destination took them all, else the error.
    virtual int AwaitDelivery() { return 0; }
    // While answers are awaited and after each read of them: a printer that sends its answers
    // one byte at a time may hold the next until the last is acknowledged.
    virtual void Acknowledge() {}
    int Descriptor() const { return FFd.Get(); }
    // Whether the printer answered requests sent after the last byte written.
    bool Delivered() const { return FDelivered; }

    // The flags every path is opened with. Non-blocking only while opening, so that a serial
    // line without carrier or a FIFO without reader cannot hang the program there.
    static int PathOpenFlags();
    // Opens path with PathOpenFlags and extraFlags; a character device for reading too when the
    // program may read it, so that its printer can answer. The descriptor, or -1 with errno set.
    static int OpenPath(const QString& path, int extraFlags);
    // Readies a path just opened: blocking writes from now on, a serial line in raw mode and,
    // unless lineSpeed is 0, at that speed in bits per second. Raises AppError with the path
    // and why when it cannot be used.
    static void FinishOpening(const FileDescriptor& fd, const QString& path, int lineSpeed);
    // Why path did not open, in the operator's words followed by the system's.
    static QString PathFailure(const QString& path, int error);
    // The type bits of what path names; 0 when it cannot be looked at.
    static mode_t ModeOf(const QString& path);

private:
    void Flush();
    // 0 when every byte went out, else the error; done, when given, counts the bytes that did.
    int WriteAll(const char* data, qsizetype size, qsizetype* done = nullptr);
    void DiscardInput();
    QByteArray ReadAnswers(int waitMs);

    FileDescriptor FFd;
    QString FName;
    QByteArray FBuffer;
    bool FPipe = false;
    bool FCanAnswer = false;
    bool FDelivered = false;
};
