#pragma once

#include <QByteArrayView>
#include <QImage>

// data as a QR code (error correction level M), black on white, each module modulePixels
// square and the four-module quiet zone around it that readers need. Raises AppError when
// the code cannot be made (data too long for any QR code, no memory).
QImage QrCodeImage(QByteArrayView data, int modulePixels);
// As QrCodeImage, with as many whole pixels per module as a square of side pixels holds
// (at least one).
QImage QrCodeImageWithin(QByteArrayView data, int side);
