#include "print/TDescriptorOutput.h"

#include "common/AppError.h"
#include "common/SystemError.h"

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Bytes kept before they go out; a whole voucher fits many times over.
constexpr qsizetype kBufferSize = 64 * 1024;
// How often a wait for answers looks whether the bytes ahead of the requests still leave.
constexpr int kProgressLookMs = 50;
// A printer that takes no byte of its queue for this long has stopped, as a network printer
// that stops reading fails its send.
constexpr int kStallMs = 30000;

bool SetBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

// A serial printer must get the bytes as they are: no line-end translation, no echo, no
// waiting for a modem's carrier. The line speed stays as it was set unless speed names one;
// only then is a failure reported (the error), as the bytes would otherwise go out garbled.
int MakeRaw(int fd, int speed)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return speed == 0 ? 0 : errno;
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // glibc takes the speed as a number of bits per second as well as a B constant.
    if (speed != 0 && cfsetspeed(&settings, speed_t(speed)) != 0)
        return errno;
    if (tcsetattr(fd, TCSANOW, &settings) != 0 && speed != 0)
        return errno;
    return 0;
}

bool IsPipe(int fd)
{
    struct stat status
    {};
    return fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the program;
// it is held back for the write and the error comes back as EPIPE instead.
ssize_t WriteToPipe(int fd, const char* data, size_t size)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = write(fd, data, size);
    const int error = errno;
    if (written == -1 && error == EPIPE && !wasPending) {
        const timespec noWait{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// A socket, or a character device opened for reading too: what the printer sends back reaches
// the program. A FIFO opened so would only give back the program's own bytes.
bool ReadsBack(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    struct stat status
    {};
    return flags != -1 && (flags & O_ACCMODE) == O_RDWR && fstat(fd, &status) == 0 &&
           (S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode));
}

// Bytes written but not yet taken by the other end: a serial line's queue, or a socket's
// (SIOCOUTQ is TIOCOUTQ). 0 when the descriptor cannot tell.
int Unsent(int fd)
{
    int count = 0;
    return ioctl(fd, TIOCOUTQ, &count) == 0 ? count : 0;
}

AppError WriteError(const QString& name, int error)
{
    return AppError(QStringLiteral("Erro de entrada/saída ao gravar na porta %1: %2")
                        .arg(name, SystemErrorText(error)));
}

} // namespace

TDescriptorOutput::TDescriptorOutput(FileDescriptor fd, const QString& name)
    : FFd(std::move(fd)), FName(name), FPipe(IsPipe(FFd.Get())), FCanAnswer(ReadsBack(FFd.Get()))
{
    FBuffer.reserve(kBufferSize);
}

void TDescriptorOutput::Write(const QByteArray& bytes)
{
    if (!bytes.isEmpty())
        FDelivered = false;
    FBuffer.append(bytes);
    if (FBuffer.size() >= kBufferSize)
        Flush();
}

ssize_t TDescriptorOutput::WriteSome(const char* data, size_t size)
{
    return FPipe ? WriteToPipe(FFd.Get(), data, size) : write(FFd.Get(), data, size);
}

int TDescriptorOutput::WriteAll(const char* data, qsizetype size, qsizetype* done)
{
    qsizetype sent = 0;
    int error = 0;
    while (sent < size) {
        const ssize_t written = WriteSome(data + sent, size_t(size - sent));
        if (written == -1 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written == 0 ? EIO : errno;
            break;
        }
        sent += written;
    }
    if (done)
        *done = sent;
    return error;
}

void TDescriptorOutput::Flush()
{
    const int error = WriteAll(FBuffer.constData(), FBuffer.size());
    FBuffer.clear();
    if (error)
        throw WriteError(FName, error);
}

std::optional<PrinterStatus> TDescriptorOutput::AskStatus(int waitMs)
{
    if (!FCanAnswer || !FFd.Valid())
        return std::nullopt;
    DiscardInput();
    // The requests go out in the same write as the bytes kept before them: a write of their
    // own would wait on the acknowledgement of the last piece of the print.
    const qsizetype kept = FBuffer.size();
    FBuffer.append(PrinterStatus::Requests());
    qsizetype written = 0;
    const int error = WriteAll(FBuffer.constData(), FBuffer.size(), &written);
    FBuffer.clear();
    if (error && written < kept)
        throw WriteError(FName, error);
    // A request that cannot go out is a printer that does not answer; what is wrong with the
    // port shows at the next write, as it would have without asking.
    if (error)
        return std::nullopt;
    const std::optional<PrinterStatus> status = PrinterStatus::Parse(ReadAnswers(waitMs));
    FDelivered = status.has_value();
    return status;
}

// An answer that came too late for an earlier request would be taken for this one's.
void TDescriptorOutput::DiscardInput()
{
    char discarded[256];
    // Bounded, for a device that never runs dry.
    for (int i = 0; i < 16; ++i) {
        pollfd waiting{FFd.Get(), POLLIN, 0};
        if (poll(&waiting, 1, 0) != 1 || !(waiting.revents & POLLIN) ||
            read(FFd.Get(), discarded, sizeof discarded) <= 0)
            return;
    }
}

// The first three answer bytes that come. Silence counts only once the printer has taken every
// byte ahead of the requests (the output queue is empty): a slow line or a printer that takes
// its bytes in bursts is not taken for a silent one, however long the print. A queue that does
// not move at all for kStallMs is a printer that stopped taking bytes.
QByteArray TDescriptorOutput::ReadAnswers(int waitMs)
{
    const int fd = FFd.Get();
    QByteArray answers;
    QDeadlineTimer silence(waitMs);
    QDeadlineTimer stall(kStallMs);
    int unsent = Unsent(fd);
    Acknowledge();
    while (answers.size() < 3) {
        const int timeout = unsent > 0 ? kProgressLookMs : int(silence.remainingTime());
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, timeout);
        if (ready == -1 && errno != EINTR)
            break;
        if (ready == 1) {
            // Hung up or failed: nothing more will come.
            if (!(waiting.revents & POLLIN))
                break;
            char received[256];
            const ssize_t got = read(fd, received, sizeof received);
            if (got == 0 || (got == -1 && errno != EINTR && errno != EAGAIN))
                break;
            Acknowledge();
            // Flow control and automatic status bytes are no answers.
            for (ssize_t i = 0; i < got && answers.size() < 3; ++i)
                if (PrinterStatus::IsAnswer(received[i]))
                    answers.append(received[i]);
        }
        if (unsent > 0) {
            const int now = Unsent(fd);
            if (now < unsent)
                stall.setRemainingTime(kStallMs);
            else if (stall.hasExpired())
                break;
            unsent = now;
            silence.setRemainingTime(waitMs);
        }
        if (silence.hasExpired())
            break;
    }
    return answers;
}

void TDescriptorOutput::Close()
{
    if (!FFd.Valid())
        return;
    Flush();
    if (const int error = AwaitDelivery())
        throw WriteError(FName, error);
    // close() may report a write that failed late (a network file system, a full disk);
    // the descriptor is released whatever it says.
    if (const int error = FFd.Close())
        throw AppError(QStringLiteral("Erro de entrada/saída ao fechar a porta %1: %2")
                           .arg(FName, SystemErrorText(error)));
}

int TDescriptorOutput::PathOpenFlags()
{
    return O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}

int TDescriptorOutput::OpenPath(const QString& path, int extraFlags)
{
    const QByteArray name = QFile::encodeName(path);
    if (S_ISCHR(ModeOf(path))) {
        const int readWrite = (PathOpenFlags() & ~O_ACCMODE) | O_RDWR;
        FileDescriptor fd(open(name.constData(), readWrite | extraFlags, 0666));
        struct stat info
        {};
        if (fd.Valid() && fstat(fd.Get(), &info) == 0 && S_ISCHR(info.st_mode))
            return fd.Release();
        // The right to write is enough to print; the printer just cannot be asked.
    }
    return open(name.constData(), PathOpenFlags() | extraFlags, 0666);
}

void TDescriptorOutput::FinishOpening(const FileDescriptor& fd, const QString& path, int lineSpeed)
{
    if (!SetBlocking(fd.Get()))
        throw AppError(path + QStringLiteral(": ") + PathFailure(path, errno));
    if (!isatty(fd.Get()))
        return;
    if (const int error = MakeRaw(fd.Get(), lineSpeed))
        throw AppError(path + QStringLiteral(": a linha serial não aceitou a velocidade %1 (%2)")
                                  .arg(lineSpeed)
                                  .arg(SystemErrorText(error)));
}

mode_t TDescriptorOutput::ModeOf(const QString& path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// A refusal of rights keeps the system's words alone, which name the cause plainly.
QString TDescriptorOutput::PathFailure(const QString& path, int error)
{
    QString reason;
    switch (error) {
    case EACCES:
    case EPERM:
        return SystemErrorText(error);
    case ENOENT:
        reason = QStringLiteral("o dispositivo ou arquivo não existe");
        break;
    case ENXIO:
    case ENODEV:
        reason = S_ISFIFO(ModeOf(path)) ? QStringLiteral("nenhum programa está lendo o FIFO")
                                        : QStringLiteral("o dispositivo não está conectado");
        break;
    case EISDIR:
        reason = QStringLiteral("é uma pasta");
        break;
    case ENOTDIR:
        reason = QStringLiteral("uma parte do caminho não é uma pasta");
        break;
    case EBUSY:
        reason = QStringLiteral("o dispositivo está em uso");
        break;
    case EROFS:
        reason = QStringLiteral("o sistema de arquivos é somente para leitura");
        break;
    default:
        reason = QStringLiteral("não foi possível abrir");
        break;
    }
    return reason + QStringLiteral(" (") + SystemErrorText(error) + u')';
}
