#include "print/TDescriptorOutput.h"

#include "common/AppError.h"
#include "common/SystemError.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Bytes kept before they go out; a whole voucher fits many times over.
constexpr qsizetype kBufferSize = 64 * 1024;

bool SetBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

// A serial printer must get the bytes as they are: no line-end translation, no echo, no
// waiting for a modem's carrier. The line speed stays as it was set.
void MakeRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return;
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &settings);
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

AppError WriteError(const QString& name, int error)
{
    return AppError(QStringLiteral("Erro de entrada/saída ao gravar na porta %1: %2")
                        .arg(name, SystemErrorText(error)));
}

} // namespace

TDescriptorOutput::TDescriptorOutput(FileDescriptor fd, const QString& name)
    : FFd(std::move(fd)), FName(name), FPipe(IsPipe(FFd.Get()))
{
    FBuffer.reserve(kBufferSize);
}

void TDescriptorOutput::Write(const QByteArray& bytes)
{
    FBuffer.append(bytes);
    if (FBuffer.size() >= kBufferSize)
        Flush();
}

ssize_t TDescriptorOutput::WriteSome(const char* data, size_t size)
{
    return FPipe ? WriteToPipe(FFd.Get(), data, size) : write(FFd.Get(), data, size);
}

void TDescriptorOutput::Flush()
{
    const char* data = FBuffer.constData();
    qsizetype left = FBuffer.size();
    while (left > 0) {
        const ssize_t written = WriteSome(data, size_t(left));
        if (written == -1 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written == 0 ? EIO : errno;
            FBuffer.clear();
            throw WriteError(FName, error);
        }
        data += written;
        left -= written;
    }
    FBuffer.clear();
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

bool TDescriptorOutput::FinishOpening(const FileDescriptor& fd, const QString& path,
                                      QString* reason)
{
    if (!SetBlocking(fd.Get())) {
        *reason = path + QStringLiteral(": ") + PathFailure(path, errno);
        return false;
    }
    if (isatty(fd.Get()))
        MakeRaw(fd.Get());
    return true;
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
