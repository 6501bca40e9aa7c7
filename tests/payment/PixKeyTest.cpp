#include "payment/PixKey.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase
{
    const char* typed;
    std::optional<PixKeyKind> kind;
    const char* keyOrError; // the plain key, or a part of the error
};

TEST(PixKey, KindsAndTheirPlainForm)
{
    const KeyCase cases[] = {
        {"52998224725", PixKeyKind::Cpf, "52998224725"},
        {"529.982.247-25", PixKeyKind::Cpf, "52998224725"},
        {"  123.456.789-09 \n", PixKeyKind::Cpf, "12345678909"},
        {"11222333000181", PixKeyKind::Cnpj, "11222333000181"},
        {"11.222.333/0001-81", PixKeyKind::Cnpj, "11222333000181"},
        {"11.444.777/0001-61", PixKeyKind::Cnpj, "11444777000161"},
        {"Loja.Festa+caixa@Exemplo.COM.br", PixKeyKind::Email, "loja.festa+caixa@exemplo.com.br"},
        {"a@b.co", PixKeyKind::Email, "a@b.co"},
        {"+5511912345678", PixKeyKind::Phone, "+5511912345678"},
        {"+55 (11) 91234-5678", PixKeyKind::Phone, "+5511912345678"},
        {"+55 61 3344-5566", PixKeyKind::Phone, "+556133445566"},
        {"123e4567-e12b-12d1-a456-426655440000", PixKeyKind::Random,
         "123e4567-e12b-12d1-a456-426655440000"},
        {"9F3A1C2E-7B4D-4E8F-A1B2-C3D4E5F60718", PixKeyKind::Random,
         "9f3a1c2e-7b4d-4e8f-a1b2-c3d4e5f60718"},
    };
    for (const KeyCase& c : cases) {
        const PixKeyCheck check = CheckPixKey(QString::fromUtf8(c.typed));
        EXPECT_TRUE(check) << c.typed << ": " << check.error.toStdString();
        EXPECT_EQ(check.kind, c.kind) << c.typed;
        EXPECT_EQ(check.key, QString::fromUtf8(c.keyOrError)) << c.typed;
        EXPECT_TRUE(check.error.isEmpty()) << c.typed;
    }
}

TEST(PixKey, RefusalsSayWhy)
{
    const QString longEmail = QString(66, u'a') + QStringLiteral("@exemplo.com"); // 78
    const KeyCase cases[] = {
        {"", std::nullopt, "A chave PIX está vazia"},
        {"  \t", std::nullopt, "A chave PIX está vazia"},
        {"529.982.247-24", std::nullopt, "CPF inválido: os dígitos verificadores não conferem"},
        {"52998224735", std::nullopt, "CPF inválido: os dígitos verificadores"},
        {"111.111.111-11", std::nullopt, "CPF inválido: todos os dígitos são iguais"},
        {"00000000000", std::nullopt, "CPF inválido: todos os dígitos são iguais"},
        // A telephone typed without its country: eleven digits are read as a CPF.
        {"11 91234-5678", std::nullopt, "começa com +55"},
        {"11.222.333/0001-80", std::nullopt, "CNPJ inválido: os dígitos verificadores"},
        {"00.000.000/0000-00", std::nullopt, "CNPJ inválido: todos os dígitos são iguais"},
        {"5299822472", std::nullopt, "esta tem 10"},
        {"112223330001811", std::nullopt, "esta tem 15"},
        {"+1 202 555 0100", std::nullopt, "começa com +55"},
        {"+55 11 9123-456", std::nullopt, "este tem 9"},
        {"+55 11 91234-56789", std::nullopt, "este tem 12"},
        {"+55 01 91234-5678", std::nullopt, "o DDD 01 não existe"},
        {"+55 10 91234-5678", std::nullopt, "o DDD 10 não existe"},
        {"+55 11 81234-5678", std::nullopt, "começa com 9"},
        {"+55 11 9123.4567", std::nullopt, "só os dígitos"},
        {"loja@exemplo", std::nullopt, "o domínio"},
        {"loja@-exemplo.com", std::nullopt, "o domínio"},
        {"loja@exemplo..com", std::nullopt, "o domínio"},
        {"@exemplo.com", std::nullopt, "E-mail inválido"},
        {"a@b@exemplo.com", std::nullopt, "E-mail inválido"},
        {"joão@exemplo.com", std::nullopt, "\"ã\""},
        {"loja festa@exemplo.com", std::nullopt, "\" \""},
        {"123e4567-e12b-12d1-a456-42665544000g", std::nullopt, "Chave aleatória inválida"},
        {"123e4567e12b12d1a456426655440000", std::nullopt, "não reconhecida"},
        {"festa junina", std::nullopt, "não reconhecida"},
    };
    for (const KeyCase& c : cases) {
        const PixKeyCheck check = CheckPixKey(QString::fromUtf8(c.typed));
        EXPECT_FALSE(check) << c.typed;
        EXPECT_TRUE(check.key.isEmpty()) << c.typed;
        EXPECT_TRUE(check.error.contains(QString::fromUtf8(c.keyOrError)))
            << c.typed << ": " << check.error.toStdString();
    }
    const PixKeyCheck tooLong = CheckPixKey(longEmail);
    EXPECT_FALSE(tooLong);
    EXPECT_TRUE(tooLong.error.contains(QStringLiteral("até 77 caracteres; este tem 78")))
        << tooLong.error.toStdString();
    EXPECT_TRUE(CheckPixKey(longEmail.mid(1)));
}

} // namespace
