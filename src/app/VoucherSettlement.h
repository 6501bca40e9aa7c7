#pragma once

#include "app/PrintProgress.h"
#include "app/VoucherIssue.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class ProductCatalogue;

// "A ficha 00004 de PASTEL saiu inteira no papel?"
QString PaperQuestion(const PrintedVoucher& voucher);
// What the close's question adds while count vouchers are still unconfirmed; empty for none.
QString UnconfirmedLeftText(qsizetype count);

enum class PaperAnswer
{
    Whole,      // "Sim": it is on paper
    NotOnPaper, // "Não": it prints again, the same number, as the original
    Later,      // the question closed unanswered: it stays unconfirmed
};

// How the operator is asked and how the voucher prints again.
struct SettleSteps
{
    // Asks the question, text being the question with what came before it.
    std::function<PaperAnswer(const QString& text)> ask;
    // Where it prints again and how, asked for at the first "Não"; none when the operator
    // cancels the destination.
    std::function<std::optional<PrintRoute>()> printer;
};

struct Settlement
{
    enum class State
    {
        OnPaper,   // found whole on paper
        Reissued,  // printed again as the original
        Unsettled, // left for later
    };
    State state = State::Unsettled;
    QDateTime printedAt; // of the voucher on paper
};

// Asks about print until the operator settles it and records the answer in the journal:
// "Sim" counts it as sold; "Não" prints it again at once as the original with its number and
// counts that one. A print again that its printer does not confirm either is asked about
// again, as the first was; one that cannot print leaves the voucher unconfirmed and raises
// why, as does a journal that cannot be written. look gives the company printed and recorded
// where the voucher names none, the price and the code's key.
Settlement SettleUnconfirmed(ProductCatalogue& catalogue, const UnconfirmedVoucher& print,
                             const VoucherLook& look, const SettleSteps& steps);
