#pragma once

#include <array>

// Field order of the grid and of the file.
enum class ProductField
{
    Id,
    Produto,
    Preco,
    Contador
};
constexpr int ProductFieldCount = 4;

// What the file's field list and the grid say of one field. Texts are UTF-8.
struct TProductFieldInfo
{
    ProductField field;
    const char* name;      // attrname in the file
    const char* fieldType; // fieldtype in the file
    int width;             // WIDTH in the file, 0 when the type has none
    const char* subtype;   // SUBTYPE in the file, empty when there is none
    const char* title;     // the grid's column title
};

// In field order. The file's field list, the reader's checks of it and the grid's columns
// come from here; a value of a new type needs its case in the reader and the writer.
inline constexpr std::array<TProductFieldInfo, ProductFieldCount> ProductFields{{
    {ProductField::Id, "Id", "i4", 0, "", "Id"},
    {ProductField::Produto, "Produto", "string", 50, "", "Descrição do Produto"},
    {ProductField::Preco, "Preco", "r8", 0, "Money", "Preço"},
    {ProductField::Contador, "Contador", "i4", 0, "", "Contador"},
}};

constexpr const TProductFieldInfo& ProductFieldInfo(ProductField field)
{
    return ProductFields[std::size_t(field)];
}

static_assert(
    [] {
        for (int i = 0; i < ProductFieldCount; ++i)
            if (int(ProductFields[std::size_t(i)].field) != i)
                return false;
        return true;
    }(),
    "ProductFields lists the fields in their order");
