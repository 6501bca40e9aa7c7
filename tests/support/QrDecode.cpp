#include "QrDecode.h"

#include <zbar.h>

QByteArrayList DecodeQrCodes(const QImage& image)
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
