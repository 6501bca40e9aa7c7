#include "payment/QrCodeImage.h"

#include "QrDecode.h"
#include "common/AppError.h"
#include "payment/BrCode.h"

#include <gtest/gtest.h>

namespace {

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
            EXPECT_EQ(DecodeQrCodes(image), QByteArrayList{payload})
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
