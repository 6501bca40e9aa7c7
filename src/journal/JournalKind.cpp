#include "journal/JournalKind.h"

#include <array>
#include <string_view>

namespace {

struct KindRow
{
    JournalKind kind;
    std::u16string_view spelling;
    bool sale;
    bool voidable;
    bool endsCounters;
    JournalNumbers numbers;
};

using enum JournalKind;
using N = JournalNumbers;
// What came of an issue is never voided: only a change of the catalogue's transaction can
// fail after its line was written.
constexpr std::array Kinds{
    KindRow{Reserva, u"Reserva", false, true, false, N::Span},
    KindRow{Impresso, u"Impresso", true, false, false, N::Span},
    KindRow{Cancelado, u"Cancelado", false, false, false, N::Span},
    KindRow{Falha, u"Falha", false, false, false, N::Span},
    KindRow{Devolvido, u"Devolvido", false, true, false, N::Span},
    KindRow{Reduzido, u"Reduzido", false, true, false, N::Lowered},
    KindRow{Zerado, u"Zerado", false, true, true, N::Any},
    KindRow{Fechamento, u"Fechamento", false, true, true, N::Any},
    KindRow{Reimpressao, u"Reimpressão", false, false, false, N::Span},
    KindRow{Desfeito, u"Desfeito", false, false, false, N::Any},
    KindRow{Alterado, u"Alterado", false, true, false, N::Any},
    KindRow{Elevado, u"Elevado", false, true, false, N::Raised},
    KindRow{Reducao, u"Redução", false, true, false, N::Any},
    KindRow{Baixa, u"Baixa", false, true, false, N::Span},
    KindRow{Confirmado, u"Confirmado", true, false, false, N::One},
    KindRow{Reemitido, u"Reemitido", true, false, false, N::One},
    KindRow{Chave, u"Chave", false, true, false, N::Any},
    KindRow{Lacuna, u"Lacuna", false, false, false, N::Span},
    KindRow{Venda, u"Venda", false, true, false, N::Any},
    KindRow{Suprimento, u"Suprimento", false, true, false, N::Any},
    KindRow{Sangria, u"Sangria", false, true, false, N::Any},
    KindRow{Contagem, u"Contagem", false, true, false, N::Any},
    KindRow{Gaveta, u"Gaveta", false, true, false, N::Any},
};

constexpr bool InOrder()
{
    for (size_t i = 0; i < Kinds.size(); ++i)
        if (size_t(Kinds[i].kind) != i)
            return false;
    return Kinds.size() == size_t(Unknown);
}
static_assert(InOrder(), "one row per kind, in the enum's order");

const KindRow* RowOf(JournalKind kind)
{
    return kind < Unknown ? &Kinds[size_t(kind)] : nullptr;
}

} // namespace

namespace JournalKinds {

QString Spelling(JournalKind kind)
{
    const KindRow* row = RowOf(kind);
    return row ? QString::fromUtf16(row->spelling.data(), qsizetype(row->spelling.size()))
               : QString();
}

JournalKind Of(QStringView spelling)
{
    for (const KindRow& row : Kinds)
        if (QStringView(row.spelling.data(), qsizetype(row.spelling.size())) == spelling)
            return row.kind;
    return Unknown;
}

JournalKind Of(QByteArrayView utf8)
{
    // The journal's lines are read by the hundred thousand: most kinds are ASCII, and a
    // line's kind is compared as bytes first.
    static const auto spelled = [] {
        std::array<QByteArray, Kinds.size()> bytes;
        for (size_t i = 0; i < Kinds.size(); ++i)
            bytes[i] = Spelling(Kinds[i].kind).toUtf8();
        return bytes;
    }();
    for (size_t i = 0; i < Kinds.size(); ++i)
        if (spelled[i] == utf8)
            return Kinds[i].kind;
    return Unknown;
}

bool IsSale(JournalKind kind)
{
    const KindRow* row = RowOf(kind);
    return row && row->sale;
}

bool CanBeVoided(JournalKind kind)
{
    const KindRow* row = RowOf(kind);
    return row && row->voidable;
}

bool EndsCounters(JournalKind kind)
{
    const KindRow* row = RowOf(kind);
    return row && row->endsCounters;
}

JournalNumbers Numbers(JournalKind kind)
{
    const KindRow* row = RowOf(kind);
    return row ? row->numbers : JournalNumbers::Any;
}

} // namespace JournalKinds
