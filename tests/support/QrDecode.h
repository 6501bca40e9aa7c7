#pragma once

#include <QByteArrayList>
#include <QImage>

// What zbar, the distribution's reader, finds in image: the data of each QR code.
QByteArrayList DecodeQrCodes(const QImage& image);
