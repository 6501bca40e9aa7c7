#pragma once

#include <QString>
#include <optional>

// What a static PIX code asks the payer's bank for.
struct PixCharge
{
    QString key;          // the shop's PIX key as typed; checked and written in its plain form
    QString receiverName; // the account holder's name as the bank knows it
    QString city;
    std::optional<qint64> amount; // ten-thousandths; none leaves the amount to the payer
    QString txid;                 // letters and digits; empty when the payment has none
};
