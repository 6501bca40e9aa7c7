#include "payment/BrCode.h"

#include "common/AppError.h"

#include <gtest/gtest.h>

namespace {

// The example of Banco Central's BR Code manual: a random key, no amount, no txid.
const PixCharge ManualCharge{QStringLiteral("123e4567-e12b-12d1-a456-426655440000"),
                             QStringLiteral("Fulano de Tal"), QStringLiteral("BRASILIA"),
                             std::nullopt, QString()};
const QByteArray ManualPayload = "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-"
                                 "4266554400005204000053039865802BR5913Fulano de Tal6008BRASILIA"
                                 "62070503***63041D3D";

struct Field
{
    QByteArray id;
    QByteArray value;
};

// Splits an EMV payload into its fields, failing the test on a length that runs past the end.
QList<Field> Fields(const QByteArray& data)
{
    QList<Field> fields;
    qsizetype at = 0;
    while (at < data.size()) {
        EXPECT_LE(at + 4, data.size()) << data.constData();
        bool number = false;
        const int length = data.mid(at + 2, 2).toInt(&number);
        EXPECT_TRUE(number) << data.mid(at).constData();
        EXPECT_LE(at + 4 + length, data.size()) << data.mid(at).constData();
        if (!number || at + 4 + length > data.size())
            return fields;
        fields.append({data.mid(at, 2), data.mid(at + 4, length)});
        at += 4 + length;
    }
    return fields;
}

QByteArray FieldValue(const QList<Field>& fields, const QByteArray& id)
{
    for (const Field& field : fields)
        if (field.id == id)
            return field.value;
    return QByteArray();
}

TEST(BrCode, CrcIsCcittFalse)
{
    EXPECT_EQ(BrCode::Crc16("123456789"), 0x29B1);
    EXPECT_EQ(BrCode::Crc16(""), 0xFFFF);
    const QByteArray manualBody = ManualPayload.left(ManualPayload.size() - 4);
    EXPECT_EQ(BrCode::Crc16(manualBody), 0x1D3D);
}

TEST(BrCode, PayloadsByteForByte)
{
    struct Case
    {
        const char* name;
        PixCharge charge;
        QByteArray payload;
    };
    const Case cases[] = {
        {"the manual's example", ManualCharge, ManualPayload},
        {"CPF with its punctuation, accents, cut name and city, amount, txid",
         {QStringLiteral("529.982.247-25"), QStringLiteral("Cantina da Paróquia São José"),
          QStringLiteral("São José dos Campos"), 170000, QStringLiteral("VENDA42")},
         "00020126330014br.gov.bcb.pix011152998224725520400005303986540517.005802BR5925Cantina "
         "da Paroquia Sao J6015Sao Jose dos Ca62110507VENDA4263047296"},
        {"telephone as typed, fifty cents",
         {QStringLiteral("+55 (11) 91234-5678"), QStringLiteral("Lanchonete do Zé"),
          QStringLiteral("Belém"), 5000, QString()},
         "00020126360014br.gov.bcb.pix0114+551191234567852040000530398654040.505802BR5916"
         "Lanchonete do Ze6005Belem62070503***63046C46"},
        {"e-mail in capitals",
         {QStringLiteral("Loja.Festa@Exemplo.com.br"), QStringLiteral("Festa Junina"),
          QStringLiteral("São Paulo"), 12345600, QStringLiteral("A1b2C3")},
         "00020126470014br.gov.bcb.pix0125loja.festa@exemplo.com.br52040000530398654071234.56"
         "5802BR5912Festa Junina6009Sao Paulo62100506A1b2C36304F8BC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrCode::Payload(c.charge), c.payload) << c.name;
}

// Every field's length is its value's, the fields come in the standard's order, the nested
// templates hold together, and the CRC covers all before it, its own id and length included.
TEST(BrCode, FieldsHoldTogether)
{
    // 77 characters, the longest e-mail key.
    const QString longestEmail = QString(64, u'a') + QStringLiteral("@exemplo.comx");
    const PixCharge charges[] = {
        ManualCharge,
        {QStringLiteral("11.222.333/0001-81"), QString(40, u'N'), QString(30, u'C'), 99999999999900,
         QString(25, u'T')},
        {longestEmail, QStringLiteral("Bar"), QStringLiteral("Rio"), 100, QString()},
    };
    for (const PixCharge& charge : charges) {
        const QByteArray payload = BrCode::Payload(charge);
        SCOPED_TRACE(payload.constData());
        const QList<Field> fields = Fields(payload);
        QByteArrayList ids;
        for (const Field& field : fields)
            ids.append(field.id);
        QByteArrayList expected = {"00", "26", "52", "53", "54", "58", "59", "60", "62", "63"};
        if (!charge.amount)
            expected.removeAll("54");
        EXPECT_EQ(ids, expected);
        const QList<Field> account = Fields(FieldValue(fields, "26"));
        ASSERT_EQ(account.size(), 2);
        EXPECT_EQ(account[0].id, "00");
        EXPECT_EQ(account[0].value, "br.gov.bcb.pix");
        EXPECT_EQ(account[1].id, "01");
        EXPECT_LE(FieldValue(fields, "59").size(), BrCode::NameWidth);
        EXPECT_LE(FieldValue(fields, "60").size(), BrCode::CityWidth);
        const QList<Field> additional = Fields(FieldValue(fields, "62"));
        ASSERT_EQ(additional.size(), 1);
        EXPECT_EQ(additional[0].id, "05");
        EXPECT_LE(additional[0].value.size(), BrCode::TxidWidth);
        const QByteArray crc = FieldValue(fields, "63");
        EXPECT_EQ(crc, QByteArray::number(BrCode::Crc16(payload.left(payload.size() - 4)), 16)
                           .toUpper()
                           .rightJustified(4, '0'));
    }
    // The longest e-mail key fills the account field to the 99 characters its length allows.
    const QByteArray payload = BrCode::Payload(charges[2]);
    EXPECT_EQ(FieldValue(Fields(payload), "26").size(), 99);
    EXPECT_EQ(FieldValue(Fields(BrCode::Payload(charges[1])), "59"), QByteArray(25, 'N'));
}

TEST(BrCode, Amounts)
{
    struct Case
    {
        qint64 currency;
        QByteArray text;
    };
    const Case cases[] = {
        {170000, "17.00"},
        {5000, "0.50"},
        {12345600, "1234.56"},
        {100, "0.01"},
        {150, "0.02"},     // half a cent goes up
        {123449, "12.34"}, // less than half goes down
        {99999999999900, "9999999999.99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BrCode::AmountText(c.currency), c.text) << c.currency;
        PixCharge charge = ManualCharge;
        charge.amount = c.currency;
        const QList<Field> fields = Fields(BrCode::Payload(charge));
        EXPECT_EQ(FieldValue(fields, "54"), c.text) << c.currency;
    }
}

TEST(BrCode, NamesAndCitiesReducedAndCut)
{
    struct Case
    {
        QString text;
        int width;
        QByteArray reduced;
    };
    const Case cases[] = {
        {QStringLiteral("São João del-Rei"), 25, "Sao Joao del-Rei"},
        {QStringLiteral("São João del-Rei"), 15, "Sao Joao del-Re"},
        {QStringLiteral("AÇAÍ & CIA. LTDA."), 25, "ACAI & CIA. LTDA."},
        {QStringLiteral("  Fulano \t de\u00a0\u00a0Tal \n"), 25, "Fulano de Tal"},
        {QStringLiteral("Bar 🍺 do Zé"), 25, "Bar do Ze"},
        {QStringLiteral("Straße Æsir Œuvre"), 25, "Strasse AEsir OEuvre"},
        {QStringLiteral("Dona Maria’s “Doces”"), 25, "Dona Maria's \"Doces\""},
        {QStringLiteral("1ª Festa Nº 2 ﬁm"), 25, "1a Festa No 2 fim"},
        // No blank is left where the cut falls.
        {QStringLiteral("Associação de Pais da Escola"), 19, "Associacao de Pais"},
        {QStringLiteral("Rua\x01\x7f"), 15, "Rua"},
        {QStringLiteral("🍺★"), 25, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrCode::ReducedText(c.text, c.width), c.reduced) << c.text.toStdString();
}

TEST(BrCode, RefusesWhatTheCodeCannotCarry)
{
    struct Case
    {
        const char* name;
        PixCharge charge;
        const char* says;
    };
    PixCharge base = ManualCharge;
    const auto with = [&](auto change) {
        PixCharge charge = base;
        change(charge);
        return charge;
    };
    const Case cases[] = {
        {"no key", with([](PixCharge& c) { c.key.clear(); }), "A chave PIX está vazia"},
        {"a CPF whose check digits fail", with([](PixCharge& c) { c.key = "52998224724"; }),
         "dígitos verificadores"},
        {"a name with nothing the code allows", with([](PixCharge& c) { c.receiverName = "★"; }),
         "nome do recebedor"},
        {"no city", with([](PixCharge& c) { c.city = " "; }), "cidade do recebedor"},
        {"a zero amount", with([](PixCharge& c) { c.amount = 0; }), "maior que zero"},
        {"an amount under half a cent", with([](PixCharge& c) { c.amount = 49; }),
         "maior que zero"},
        {"a negative amount", with([](PixCharge& c) { c.amount = -10000; }), "maior que zero"},
        {"an amount beyond thirteen characters",
         with([](PixCharge& c) { c.amount = 100000000000000; }), "9.999.999.999,99"},
        {"a txid with a dash", with([](PixCharge& c) { c.txid = "VENDA-1"; }), "VENDA-1"},
        {"a txid with an accent", with([](PixCharge& c) { c.txid = "Ação1"; }), "sem acento"},
        {"a txid of 26", with([](PixCharge& c) { c.txid = QString(26, u'T'); }), "até 25"},
    };
    for (const Case& c : cases) {
        try {
            BrCode::Payload(c.charge);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const AppError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.says)))
                << c.name << ": " << error.message().toStdString();
        }
    }
}

} // namespace
