#include "payment/BrCode.h"

#include "common/AppError.h"
#include "payment/PaymentMoney.h"
#include "payment/PixKey.h"

#include <QString>

namespace {

// A field's two-digit length leaves at most 99 characters to its value.
constexpr qsizetype LargestValue = 99;

void AppendField(QByteArray& out, const char* id, const QByteArray& value)
{
    if (value.size() > LargestValue)
        throw AppError(QStringLiteral("O campo %1 do QR code do PIX passa de %2 caracteres.")
                           .arg(QLatin1String(id))
                           .arg(LargestValue));
    out += id;
    out += QByteArray::number(value.size()).rightJustified(2, '0');
    out += value;
}

// Letters that carry no accent to take off, yet have a plain spelling.
QString PlainSpelling(QChar c)
{
    switch (c.unicode()) {
    case u'ß':
        return QStringLiteral("ss");
    case u'Æ':
        return QStringLiteral("AE");
    case u'æ':
        return QStringLiteral("ae");
    case u'Œ':
        return QStringLiteral("OE");
    case u'œ':
        return QStringLiteral("oe");
    case u'Ø':
        return QStringLiteral("O");
    case u'ø':
        return QStringLiteral("o");
    case u'Đ':
        return QStringLiteral("D");
    case u'đ':
        return QStringLiteral("d");
    case u'Ł':
        return QStringLiteral("L");
    case u'ł':
        return QStringLiteral("l");
    case u'‘':
    case u'’':
        return QStringLiteral("'");
    case u'“':
    case u'”':
        return QStringLiteral("\"");
    case u'–':
    case u'—':
        return QStringLiteral("-");
    }
    return QString();
}

void CheckTxid(const QString& txid)
{
    bool good = txid.size() <= BrCode::TxidWidth;
    for (QChar c : txid)
        good = good &&
               ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));
    if (!good)
        throw AppError(QStringLiteral("O identificador \"%1\" não serve para o QR code do PIX: "
                                      "leva só letras sem acento e dígitos, até %2.")
                           .arg(txid)
                           .arg(BrCode::TxidWidth));
}

} // namespace

namespace BrCode {

quint16 Crc16(QByteArrayView data)
{
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= quint16(quint8(byte) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray AmountText(qint64 currency)
{
    const qint64 cents = PaymentMoney::Cents(currency);
    return (cents < 0 ? QByteArray("-") : QByteArray()) + QByteArray::number(qAbs(cents) / 100) +
           '.' + QByteArray::number(qAbs(cents) % 100).rightJustified(2, '0');
}

QByteArray ReducedText(QStringView text, int width)
{
    // Decomposed, a letter's accents are marks of their own that the ASCII test leaves out.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QByteArray reduced;
    for (const QChar c : decomposed) {
        QByteArray plain;
        if (c.isSpace())
            plain = " ";
        else if (c.unicode() > 0x20 && c.unicode() < 0x7F)
            plain = QByteArray(1, char(c.unicode()));
        else
            plain = PlainSpelling(c).toLatin1();
        for (const char byte : plain)
            if (byte != ' ' || (!reduced.isEmpty() && !reduced.endsWith(' ')))
                reduced += byte;
    }
    return reduced.left(width).trimmed();
}

QByteArray Payload(const PixCharge& charge)
{
    const PixKeyCheck key = CheckPixKey(charge.key);
    if (!key)
        throw AppError(QStringLiteral("A chave PIX não serve para o QR code: ") + key.error);
    const QByteArray name = ReducedText(charge.receiverName, NameWidth);
    if (name.isEmpty())
        throw AppError(QStringLiteral("Falta o nome do recebedor do PIX: o QR code leva o nome da "
                                      "conta que recebe."));
    const QByteArray city = ReducedText(charge.city, CityWidth);
    if (city.isEmpty())
        throw AppError(QStringLiteral("Falta a cidade do recebedor do PIX: o QR code leva a "
                                      "cidade da conta que recebe."));
    QByteArray amount;
    if (charge.amount) {
        if (PaymentMoney::Cents(*charge.amount) <= 0)
            throw AppError(QStringLiteral("O valor do PIX precisa ser maior que zero."));
        if (PaymentMoney::RoundToCent(*charge.amount) > PaymentMoney::Largest)
            throw AppError(QStringLiteral("O valor do PIX passa de R$ 9.999.999.999,99, o maior "
                                          "que o QR code leva."));
        amount = AmountText(*charge.amount);
    }
    CheckTxid(charge.txid);

    QByteArray account;
    AppendField(account, "00", "br.gov.bcb.pix");
    AppendField(account, "01", key.key.toLatin1());
    QByteArray additional;
    AppendField(additional, "05",
                charge.txid.isEmpty() ? QByteArray("***") : charge.txid.toLatin1());

    QByteArray payload;
    AppendField(payload, "00", "01");
    AppendField(payload, "26", account);
    AppendField(payload, "52", "0000");
    AppendField(payload, "53", "986");
    if (!amount.isEmpty())
        AppendField(payload, "54", amount);
    AppendField(payload, "58", "BR");
    AppendField(payload, "59", name);
    AppendField(payload, "60", city);
    AppendField(payload, "62", additional);
    payload += "6304";
    payload += QByteArray::number(Crc16(payload), 16).toUpper().rightJustified(4, '0');
    return payload;
}

} // namespace BrCode
