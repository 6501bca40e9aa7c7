#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The kinds of key a PIX account is known by.
enum class PixKeyKind
{
    Cpf,
    Cnpj,
    Email,
    Phone,
    Random
};

// What a typed key is: its kind and the plain form the directory knows it by (digits only
// for CPF and CNPJ, "+55" and digits for a telephone, lower case for an e-mail and a random
// key), or why it is no key.
struct PixKeyCheck
{
    std::optional<PixKeyKind> kind;
    QString key;
    QString error; // Portuguese, for the operator; empty when there is a kind

    explicit operator bool() const { return kind.has_value(); }
};

// Surrounding blanks are left out; CPF and CNPJ may carry their points, dash and slash, and a
// telephone spaces, brackets and dashes between its digits.
PixKeyCheck CheckPixKey(QStringView typed);

