#include "payment/QrCodeImage.h"

#include "common/AppError.h"
#include "payment/BrCode.h"

#include <gtest/gtest.h>
#include <zbar.h>

namespace {

// What zbar, the distribution's reader, finds in image: the data of each QR code.
QByteArrayList Decode(const QImage& image)
{
    using namespace zbar; // its C interface, declared in the namespace for C++
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // zbar takes the rows packed, with no padding at their ends.
    QByteArray pixels;
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, unsigned(gray.width()), unsigned(gray.height()));
    zbar_image_set_data(zimage, pixels.constData(), unsigned(pixels.size()), nullptr);
    QByteArrayList found;
    if (zbar_scan_image(scanner, zimage) > 0)
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(zimage); symbol;
             symbol = zbar_symbol_next(symbol))
            if (zbar_symbol_get_type(symbol) == ZBAR_QRCODE)
                found.append(QByteArray(zbar_symbol_get_data(symbol),
                                        int(zbar_symbol_get_data_length(symbol))));
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return found;
}

TEST(QrCodeImage, DecodesBackToThePayload)
{
    const PixCharge charges[] = {
        {QStringLiteral("123e4567-e12b-12d1-a456-426655440000"), QStringLiteral("Fulano de Tal"),
         QStringLiteral("BRASILIA"), std::nullopt, QString()},
        {QStringLiteral("loja.festa@exemplo.com.br"),
         QStringLiteral("Cantina da Paróquia São José"), QStringLiteral("São José dos Campos"),
         99999999999900, QString(25, u'T')},
    };
    for (const PixCharge& charge : charges) {
        const QByteArray payload = BrCode::Payload(charge);
        for (const int modulePixels : {2, 5}) {
            const QImage image = QrCodeImage(payload, modulePixels);
            EXPECT_EQ(Decode(image), QByteArrayList{payload})
                << payload.constData() << " at " << modulePixels;
        }
    }
}

TEST(QrCodeImage, SquareModulesInsideAWhiteQuietZone)
{
    const int modulePixels = 3;
    const QImage image = QrCodeImage("00020126", modulePixels);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    EXPECT_EQ(image.width() % modulePixels, 0);
    const int quiet = 4 * modulePixels;
    for (int i = 0; i < image.width(); ++i)
        for (int d = 0; d < quiet; ++d) {
            ASSERT_EQ(qGray(image.pixel(i, d)), 255) << i << "," << d;
            ASSERT_EQ(qGray(image.pixel(d, i)), 255) << d << "," << i;
            ASSERT_EQ(qGray(image.pixel(i, image.height() - 1 - d)), 255);
            ASSERT_EQ(qGray(image.pixel(image.width() - 1 - d, i)), 255);
        }
    // The finder pattern's dark corner starts just inside the quiet zone.
    EXPECT_EQ(qGray(image.pixel(quiet, quiet)), 0);
}

TEST(QrCodeImage, RefusesWhatNoQrCodeHolds)
{
    EXPECT_THROW(QrCodeImage(QByteArray(4000, 'x'), 2), AppError);
    EXPECT_THROW(QrCodeImage("0002", 0), AppError);
    try {
        QrCodeImage(QByteArray(4000, 'x'), 2);
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("4000 bytes")))
            << error.message().toStdString();
    }
}

} // namespace
