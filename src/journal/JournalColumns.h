#pragma once

#include "journal/JournalEvent.h"

#include <QByteArray>
#include <array>
#include <span>
#include <string_view>

// How a column's text stands for its value, and what of it the check takes.
enum class JournalForm
{
    Date,   // dd/MM/yyyy of when
    Time,   // HH:mm:ss of when
    Kind,   // the event's kind, as its table spells it
    Text,   // written as text, never as a formula
    Id,     // the product's Id; empty for none, and then the line has no price
    Price,  // the product's price, with its Id
    Number, // a whole number
    Amount, // money in ten-thousandths, as cents with a decimal comma; empty for 0
    Value,  // what the line is worth, made from the others
    Check,  // the running check, last
};

// One column of the journal: its name in the header, its form and where its value lives in
// an event. Adding a column is its entry in JournalColumns and its member in JournalEvent.
struct JournalColumn
{
    std::u16string_view name;
    JournalForm form;
    QString& (*text)(JournalEvent&) = nullptr;    // Text
    qint64 (*get)(const JournalEvent&) = nullptr; // Number, Amount
    void (*set)(JournalEvent&, qint64) = nullptr; // Number, Amount
    qint64 least = 0;                             // Number: the range a line may hold
    qint64 most = 0;
    bool blankZero = false; // Number: 0 is written as an empty field
};

namespace JournalLayout {

constexpr qint64 Wide = 999999999999999999LL; // at most 18 digits
constexpr JournalColumn TextColumn(std::u16string_view name, QString& (*text)(JournalEvent&))
{
    return {name, JournalForm::Text, text};
}
constexpr JournalColumn NumberColumn(std::u16string_view name, qint64 (*get)(const JournalEvent&),
                                     void (*set)(JournalEvent&, qint64), qint64 least, qint64 most,
                                     bool blankZero)
{
    return {name, JournalForm::Number, nullptr, get, set, least, most, blankZero};
}

constexpr JournalColumn AmountColumn(std::u16string_view name, qint64 (*get)(const JournalEvent&),
                                     void (*set)(JournalEvent&, qint64))
{
    return {name, JournalForm::Amount, nullptr, get, set, 0, 0, true};
}

// The layout written now, in order; the check is last, so a line torn anywhere fails it.
inline constexpr std::array Columns{
    JournalColumn{u"Data", JournalForm::Date},
    JournalColumn{u"Hora", JournalForm::Time},
    TextColumn(u"Estação", [](JournalEvent& e) -> QString& { return e.station; }),
    JournalColumn{u"Evento", JournalForm::Kind},
    JournalColumn{u"Id", JournalForm::Id},
    TextColumn(u"Produto", [](JournalEvent& e) -> QString& { return e.product.produto; }),
    JournalColumn{u"Preço", JournalForm::Price},
    NumberColumn(
        u"Primeiro", [](const JournalEvent& e) { return e.first; },
        [](JournalEvent& e, qint64 n) { e.first = n; }, -Wide, Wide, true),
    NumberColumn(
        u"Último", [](const JournalEvent& e) { return e.last; },
        [](JournalEvent& e, qint64 n) { e.last = n; }, -Wide, Wide, true),
    NumberColumn(
        u"Quantidade", [](const JournalEvent& e) { return qint64(e.count); },
        [](JournalEvent& e, qint64 n) { e.count = qint32(n); }, INT32_MIN, INT32_MAX, false),
    JournalColumn{u"Valor", JournalForm::Value},
    TextColumn(u"Detalhe", [](JournalEvent& e) -> QString& { return e.detail; }),
    TextColumn(u"Empresa", [](JournalEvent& e) -> QString& { return e.empresa; }),
    NumberColumn(
        u"IdAnterior", [](const JournalEvent& e) { return qint64(e.previousId); },
        [](JournalEvent& e, qint64 n) { e.previousId = qint32(n); }, INT32_MIN, INT32_MAX, true),
    NumberColumn(
        u"Sequência", [](const JournalEvent& e) { return e.sequence; },
        [](JournalEvent& e, qint64 n) { e.sequence = n; }, -Wide, Wide, false),
    // A sale's number, and on its line the money by method, so that a spreadsheet sums each.
    NumberColumn(
        u"Venda", [](const JournalEvent& e) { return e.sale; },
        [](JournalEvent& e, qint64 n) { e.sale = n; }, 0, Wide, true),
    AmountColumn(
        u"Dinheiro", [](const JournalEvent& e) { return e.paid.cash; },
        [](JournalEvent& e, qint64 n) { e.paid.cash = n; }),
    AmountColumn(
        u"PIX", [](const JournalEvent& e) { return e.paid.pix; },
        [](JournalEvent& e, qint64 n) { e.paid.pix = n; }),
    AmountColumn(
        u"Cartão de Débito", [](const JournalEvent& e) { return e.paid.debit; },
        [](JournalEvent& e, qint64 n) { e.paid.debit = n; }),
    AmountColumn(
        u"Cartão de Crédito", [](const JournalEvent& e) { return e.paid.credit; },
        [](JournalEvent& e, qint64 n) { e.paid.credit = n; }),
    AmountColumn(
        u"Dinheiro Recebido", [](const JournalEvent& e) { return e.paid.handed; },
        [](JournalEvent& e, qint64 n) { e.paid.handed = n; }),
    AmountColumn(
        u"Troco", [](const JournalEvent& e) { return e.paid.change; },
        [](JournalEvent& e, qint64 n) { e.paid.change = n; }),
    // The drawer's cash apart from the sales': summed with "Dinheiro", a float or a
    // withdrawal would pass for takings.
    AmountColumn(
        u"Suprimento", [](const JournalEvent& e) { return e.drawer.supplied; },
        [](JournalEvent& e, qint64 n) { e.drawer.supplied = n; }),
    AmountColumn(
        u"Sangria", [](const JournalEvent& e) { return e.drawer.withdrawn; },
        [](JournalEvent& e, qint64 n) { e.drawer.withdrawn = n; }),
    AmountColumn(
        u"Dinheiro Contado", [](const JournalEvent& e) { return e.drawer.counted; },
        [](JournalEvent& e, qint64 n) { e.drawer.counted = n; }),
    JournalColumn{u"Verificação", JournalForm::Check},
};
inline constexpr qsizetype MostColumns = Columns.size();

// The place of the column named so in Columns; a name that is not there does not compile.
consteval qsizetype ColumnOf(std::u16string_view name)
{
    for (qsizetype i = 0; i < MostColumns; ++i)
        if (Columns[size_t(i)].name == name)
            return i;
    throw "no such column";
}

template <size_t N>
consteval std::array<qsizetype, N> LayoutOf(const std::u16string_view (&names)[N])
{
    std::array<qsizetype, N> layout{};
    for (size_t i = 0; i < N; ++i)
        layout[i] = ColumnOf(names[i]);
    return layout;
}

// The places in Columns of a layout's columns, in the order its lines hold them.
using Layout = std::span<const qsizetype>;

inline constexpr qsizetype KindColumn = ColumnOf(u"Evento");
// The months before the checks, by their headers: without the company at first, then with it.
inline constexpr auto WithoutEmpresa =
    LayoutOf({u"Data", u"Hora", u"Estação", u"Evento", u"Id", u"Produto", u"Preço", u"Primeiro",
              u"Último", u"Quantidade", u"Detalhe"});
inline constexpr auto WithEmpresa =
    LayoutOf({u"Data", u"Hora", u"Estação", u"Evento", u"Id", u"Produto", u"Preço", u"Primeiro",
              u"Último", u"Quantidade", u"Detalhe", u"Empresa"});
// Checked lines before the sales' columns.
inline constexpr auto BeforeSales =
    LayoutOf({u"Data", u"Hora", u"Estação", u"Evento", u"Id", u"Produto", u"Preço", u"Primeiro",
              u"Último", u"Quantidade", u"Valor", u"Detalhe", u"Empresa", u"IdAnterior",
              u"Sequência", u"Verificação"});
// Checked lines before the drawer's columns.
// clang-format off
inline constexpr auto BeforeDrawers =
    LayoutOf({u"Data", u"Hora", u"Estação", u"Evento", u"Id", u"Produto", u"Preço", u"Primeiro",
              u"Último", u"Quantidade", u"Valor", u"Detalhe", u"Empresa", u"IdAnterior",
              u"Sequência", u"Venda", u"Dinheiro", u"PIX", u"Cartão de Débito",
              u"Cartão de Crédito", u"Dinheiro Recebido", u"Troco", u"Verificação"});
// clang-format on
inline constexpr auto Current = [] {
    std::array<qsizetype, MostColumns> layout{};
    for (qsizetype i = 0; i < MostColumns; ++i)
        layout[size_t(i)] = i;
    return layout;
}();

// The header line, made from the columns' names.
QByteArray Header();

} // namespace JournalLayout
