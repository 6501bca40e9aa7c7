#pragma once

#include "dataset/ProductFields.h"

#include <QByteArray>
#include <QtGlobal>

// One catalogue row. Produto holds Windows-1252 bytes, at most ProdutoWidth of them.
struct TProductRecord
{
    static constexpr int ProdutoWidth = ProductFieldInfo(ProductField::Produto).width;

    qint32 id = 0;
    qint32 contador = 0;
    double preco = 0;
    QByteArray produto;
    quint8 nulls = 0; // bit n set: field n is null
    static_assert(ProductFieldCount <= 8, "nulls holds one bit per field");

    bool isNull(ProductField field) const { return nulls & Bit(field); }
    void setNull(ProductField field, bool null)
    {
        nulls = null ? quint8(nulls | Bit(field)) : quint8(nulls & ~Bit(field));
    }
    // A record whose every field is null.
    static TProductRecord AllNull()
    {
        TProductRecord record;
        record.nulls = quint8((1u << ProductFieldCount) - 1);
        return record;
    }
    // A new record: everything null except Contador, which starts at 0.
    static TProductRecord NewRecord()
    {
        TProductRecord record;
        record.nulls =
            Bit(ProductField::Id) | Bit(ProductField::Produto) | Bit(ProductField::Preco);
        return record;
    }
    // Values under a null flag do not count.
    bool operator==(const TProductRecord& other) const
    {
        return nulls == other.nulls && (isNull(ProductField::Id) || id == other.id) &&
               (isNull(ProductField::Produto) || produto == other.produto) &&
               (isNull(ProductField::Preco) || preco == other.preco) &&
               (isNull(ProductField::Contador) || contador == other.contador);
    }

private:
    static constexpr quint8 Bit(ProductField field) { return quint8(1u << int(field)); }
};
