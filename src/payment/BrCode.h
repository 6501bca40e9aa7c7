#pragma once

#include "payment/PixCharge.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// The static PIX payment code: an EMV merchant-presented QR payload whose account field
// carries the PIX identifier and the shop's key, ending with a CRC16-CCITT-FALSE of all
// before it. The payer's bank reads it with no network on the shop's side.
namespace BrCode {
constexpr int NameWidth = 25;
constexpr int CityWidth = 15;
constexpr int TxidWidth = 25;

// The payload for charge, in ASCII. Raises AppError for a key that is no PIX key, a name or
// city left empty once reduced, an amount that is not above zero or does not fit, or a txid
// with other than letters and digits or longer than TxidWidth.
QByteArray Payload(const PixCharge& charge);

// CRC16-CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no final xor.
quint16 Crc16(QByteArrayView data);

// Ten-thousandths rounded to the cent as the amount field writes them: "17.00", "0.50".
QByteArray AmountText(qint64 currency);

// A name or city as the code may carry it: accents and other marks taken off, only printable
// ASCII kept, runs of blanks made one, and cut to width.
QByteArray ReducedText(QStringView text, int width);
} // namespace BrCode
