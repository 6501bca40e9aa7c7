#pragma once

#include <QByteArray>
#include <QtGlobal>

// Field order of the grid and of the file.
enum class ProductField
{
    Id,
    Produto,
    Preco,
    Contador
};
constexpr int ProductFieldCount = 4;

// One catalogue row. Produto holds Windows-1252 bytes, at most ProdutoWidth of them.
struct TProductRecord
{
    static constexpr int ProdutoWidth = 50;

    qint32 id = 0;
    qint32 contador = 0;
    double preco = 0;
    QByteArray produto;
    quint8 nulls = 0; // bit n set: field n is null

    bool isNull(ProductField field) const { return nulls & Bit(field); }
    void setNull(ProductField field, bool null)
    {
        nulls = null ? quint8(nulls | Bit(field)) : quint8(nulls & ~Bit(field));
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
