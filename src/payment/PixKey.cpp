#include "payment/PixKey.h"

namespace {

// The longest e-mail key the directory takes; it is also what fits the QR code's field.
constexpr int LargestEmail = 77;

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool IsHex(QChar c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

PixKeyCheck Good(PixKeyKind kind, QString key)
{
    return {kind, std::move(key), QString()};
}
PixKeyCheck Bad(const QString& error)
{
    return {std::nullopt, QString(), error};
}

// The digits of text when it holds nothing else but the characters in separators.
std::optional<QString> DigitsBetween(QStringView text, QStringView separators)
{
    QString digits;
    for (QChar c : text) {
        if (IsDigit(c))
            digits += c;
        else if (!separators.contains(c))
            return std::nullopt;
    }
    return digits;
}

bool AllSame(const QString& digits)
{
    return digits.count(digits.front()) == digits.size();
}

// Modulo-11 check digit over digits weighed from the right by 2, 3, ... up to largestWeight
// and again from 2.
int CheckDigit(QStringView digits, int largestWeight)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += (digits[i].unicode() - u'0') * weight;
        weight = weight == largestWeight ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

bool CheckDigitsHold(const QString& digits, int largestWeight)
{
    const qsizetype body = digits.size() - 2;
    const int first = CheckDigit(QStringView(digits).left(body), largestWeight);
    const int second = CheckDigit(QStringView(digits).left(body + 1), largestWeight);
    return digits[body].unicode() - u'0' == first && digits[body + 1].unicode() - u'0' == second;
}

PixKeyCheck Document(const QString& digits)
{
    const bool cpf = digits.size() == 11;
    const QString name = cpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    if (AllSame(digits))
        return Bad(name + QStringLiteral(" inválido: todos os dígitos são iguais."));
    if (!CheckDigitsHold(digits, cpf ? 11 : 9)) {
        QString error = name + QStringLiteral(" inválido: os dígitos verificadores não conferem.");
        if (cpf)
            error += QStringLiteral(" Uma chave de telefone começa com +55.");
        return Bad(error);
    }
    return Good(cpf ? PixKeyKind::Cpf : PixKeyKind::Cnpj, digits);
}

PixKeyCheck Phone(QStringView typed)
{
    if (!typed.startsWith(u"+55"))
        return Bad(QStringLiteral("Telefone inválido: a chave de telefone é de um número do "
                                  "Brasil e começa com +55."));
    const std::optional<QString> digits = DigitsBetween(typed.mid(3), u" ()-");
    if (!digits)
        return Bad(QStringLiteral("Telefone inválido: depois de +55 vêm só os dígitos do DDD e "
                                  "do número."));
    if (digits->size() != 10 && digits->size() != 11)
        return Bad(QStringLiteral("Telefone inválido: depois de +55 vêm o DDD e o número, 10 ou "
                                  "11 dígitos; este tem %1.")
                       .arg(digits->size()));
    // No area code has a zero; a number of nine digits is a mobile's and begins with 9.
    if ((*digits)[0] == u'0' || (*digits)[1] == u'0')
        return Bad(QStringLiteral("Telefone inválido: o DDD %1 não existe.").arg(digits->left(2)));
    if (digits->size() == 11 && (*digits)[2] != u'9')
        return Bad(QStringLiteral("Telefone inválido: um celular de 9 dígitos começa com 9."));
    return Good(PixKeyKind::Phone, QStringLiteral("+55") + *digits);
}

bool IsDomainLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    for (QChar c : label)
        if (!IsAsciiLetter(c) && !IsDigit(c) && c != u'-')
            return false;
    return true;
}

PixKeyCheck Email(QStringView typed)
{
    if (typed.size() > LargestEmail)
        return Bad(QStringLiteral("E-mail inválido: uma chave de e-mail tem até %1 caracteres; "
                                  "este tem %2.")
                       .arg(LargestEmail)
                       .arg(typed.size()));
    const qsizetype at = typed.indexOf(u'@');
    const QStringView local = typed.left(at);
    const QStringView domain = typed.mid(at + 1);
    if (local.isEmpty() || domain.contains(u'@'))
        return Bad(QStringLiteral("E-mail inválido: é um nome, uma @ e o domínio."));
    static const QString localSpecials = QStringLiteral(".!#$%&'*+/=?^_`{|}~-");
    for (QChar c : local)
        if (!IsAsciiLetter(c) && !IsDigit(c) && !localSpecials.contains(c))
            return Bad(QStringLiteral("E-mail inválido: o caractere \"%1\" não vale numa chave "
                                      "de e-mail.")
                           .arg(c));
    const QList<QStringView> labels = domain.split(u'.');
    bool labelsGood = labels.size() >= 2;
    for (QStringView label : labels)
        labelsGood = labelsGood && IsDomainLabel(label);
    if (!labelsGood)
        return Bad(QStringLiteral("E-mail inválido: o domínio depois da @ (\"%1\") não é um "
                                  "endereço de e-mail.")
                       .arg(domain));
    return Good(PixKeyKind::Email, typed.toString().toLower());
}

bool HasUuidShape(QStringView typed)
{
    return typed.size() == 36 && typed[8] == u'-' && typed[13] == u'-' && typed[18] == u'-' &&
           typed[23] == u'-';
}

// The directory makes random keys as version 4 UUIDs; the version is not insisted on, since
// the form is what the key is known by.
PixKeyCheck Random(QStringView typed)
{
    for (qsizetype i = 0; i < typed.size(); ++i)
        if (typed[i] != u'-' && !IsHex(typed[i]))
            return Bad(QStringLiteral("Chave aleatória inválida: só leva dígitos e as letras de a "
                                      "a f, no formato 8-4-4-4-12."));
    return Good(PixKeyKind::Random, typed.toString().toLower());
}

} // namespace

PixKeyCheck CheckPixKey(QStringView typed)
{
    const QStringView key = typed.trimmed();
    if (key.isEmpty())
        return Bad(QStringLiteral("A chave PIX está vazia."));
    if (key.startsWith(u'+'))
        return Phone(key);
    if (key.contains(u'@'))
        return Email(key);
    if (HasUuidShape(key))
        return Random(key);
    const std::optional<QString> digits = DigitsBetween(key, u".-/ ");
    if (digits && (digits->size() == 11 || digits->size() == 14))
        return Document(*digits);
    if (digits && !digits->isEmpty())
        return Bad(QStringLiteral("Chave PIX não reconhecida: um CPF tem 11 dígitos e um CNPJ "
                                  "14; esta tem %1. Uma chave de telefone começa com +55.")
                       .arg(digits->size()));
    return Bad(QStringLiteral("Chave PIX não reconhecida: use um CPF, um CNPJ, um e-mail, um "
                              "telefone com +55 ou uma chave aleatória."));
}
