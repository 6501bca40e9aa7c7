#include "payment/QrCodeImage.h"

#include "common/AppError.h"
#include "common/SystemError.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <qrencode.h>

namespace {
constexpr int QuietModules = 4;

struct QrCodeFree
{
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrCodePtr = std::unique_ptr<QRcode, QrCodeFree>;

QrCodePtr Encode(QByteArrayView data)
{
    // Eight-bit data as it is: the text's bytes reach the reader unchanged, a NUL included.
    errno = 0;
    QrCodePtr code(QRcode_encodeData(
        int(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_M));
    if (!code) {
        const int error = errno;
        throw AppError(error == ERANGE
                           ? QStringLiteral("O QR code não pôde ser feito: são %1 bytes, mais do "
                                            "que um QR code leva.")
                                 .arg(data.size())
                           : QStringLiteral("O QR code não pôde ser feito: ") +
                                 SystemErrorText(error));
    }
    return code;
}

int Modules(const QRcode& code)
{
    return code.width + 2 * QuietModules;
}

QImage Draw(const QRcode& code, int modulePixels)
{
    const int modules = Modules(code);
    QImage image(modules * modulePixels, modules * modulePixels, QImage::Format_Grayscale8);
    if (image.isNull())
        throw AppError(
            QStringLiteral("O QR code não pôde ser feito: falta memória para a imagem."));
    image.fill(0xFF);
    for (int y = 0; y < code.width; ++y)
        for (int x = 0; x < code.width; ++x) {
            if (!(code.data[y * code.width + x] & 1))
                continue;
            for (int dy = 0; dy < modulePixels; ++dy) {
                uchar* line = image.scanLine((y + QuietModules) * modulePixels + dy);
                std::fill_n(line + (x + QuietModules) * modulePixels, modulePixels, uchar(0));
            }
        }
    return image;
}

} // namespace

QImage QrCodeImage(QByteArrayView data, int modulePixels)
{
    if (modulePixels < 1)
        throw AppError(QStringLiteral("O QR code precisa de ao menos um ponto por módulo."));
    return Draw(*Encode(data), modulePixels);
}

QImage QrCodeImageWithin(QByteArrayView data, int side)
{
    const QrCodePtr code = Encode(data);
    // Whole pixels per module: a scaled code blurs.
    return Draw(*code, std::max(1, side / Modules(*code)));
}
