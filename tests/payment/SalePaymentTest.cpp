#include "payment/SalePayment.h"

#include "common/AppError.h"
#include "payment/PaymentMoney.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 Reais(qint64 reais, qint64 cents = 0)
{
    return reais * PaymentMoney::PerReal + cents * PaymentMoney::PerCent;
}

using M = PaymentMethod;

struct Step
{
    PaymentMethod method;
    qint64 amount;
    qint64 kept; // what the field shows after it
};

struct PaymentCase
{
    const char* name;
    qint64 total;
    std::vector<Step> steps;
    qint64 cash;   // the cash field
    qint64 due;    // "Falta"
    qint64 change; // "Troco"
    bool covers;   // "Confirmar" enabled
};

TEST(SalePayment, Table)
{
    const qint64 T = Reais(17);
    const PaymentCase cases[] = {
        {"all in cash by Enter", T, {}, T, 0, 0, true},
        {"a note of twenty",
         T,
         {{M::Dinheiro, Reais(20), Reais(20)}},
         Reais(20),
         0,
         Reais(3),
         true},
        {"cash short", T, {{M::Dinheiro, Reais(10), Reais(10)}}, Reais(10), Reais(7), 0, false},
        {"cash typed as nothing", T, {{M::Dinheiro, 0, 0}}, 0, T, 0, false},
        {"PIX leaves the rest to cash", T, {{M::Pix, Reais(7), Reais(7)}}, Reais(10), 0, 0, true},
        {"the default follows until cash is typed",
         T,
         {{M::Pix, Reais(7), Reais(7)}, {M::Pix, Reais(3), Reais(3)}},
         Reais(14),
         0,
         0,
         true},
        {"PIX and exact cash",
         T,
         {{M::Pix, Reais(7), Reais(7)}, {M::Dinheiro, Reais(10), Reais(10)}},
         Reais(10),
         0,
         0,
         true},
        {"PIX and a note: change out of the cash",
         T,
         {{M::Pix, Reais(7), Reais(7)}, {M::Dinheiro, Reais(20), Reais(20)}},
         Reais(20),
         0,
         Reais(10),
         true},
        {"typed cash stays when PIX drops",
         T,
         {{M::Pix, Reais(7), Reais(7)},
          {M::Dinheiro, Reais(10), Reais(10)},
          {M::Pix, Reais(5), Reais(5)}},
         Reais(10),
         Reais(2),
         0,
         false},
        {"PIX never beyond the total", T, {{M::Pix, Reais(20), T}}, 0, 0, 0, true},
        {"a card never beyond what PIX leaves",
         T,
         {{M::Pix, Reais(10), Reais(10)}, {M::CartaoDebito, Reais(10), Reais(7)}},
         0,
         0,
         0,
         true},
        {"three methods and no cash",
         T,
         {{M::Pix, Reais(10), Reais(10)},
          {M::CartaoDebito, Reais(5), Reais(5)},
          {M::CartaoCredito, Reais(5), Reais(2)}},
         0,
         0,
         0,
         true},
        {"a card lowered makes room for another",
         T,
         {{M::CartaoCredito, T, T},
          {M::CartaoCredito, Reais(4), Reais(4)},
          {M::CartaoDebito, Reais(20), Reais(13)}},
         0,
         0,
         0,
         true},
        {"cards with cash short",
         T,
         {{M::CartaoDebito, Reais(5), Reais(5)}, {M::Dinheiro, Reais(2), Reais(2)}},
         Reais(2),
         Reais(10),
         0,
         false},
        {"a negative amount is nothing", T, {{M::Pix, -Reais(5), 0}}, T, 0, 0, true},
        {"amounts to the cent",
         T,
         {{M::Dinheiro, Reais(20, 0) + 49, Reais(20)}, {M::Pix, Reais(1) + 50, Reais(1, 1)}},
         Reais(20),
         0,
         Reais(4, 1),
         true},
        {"a total below the cent rounds", Reais(3) + 7035, {}, Reais(3, 70), 0, 0, true},
        {"a total's half cent goes up",
         Reais(1) + 50,
         {{M::Dinheiro, Reais(1), Reais(1)}},
         Reais(1),
         Reais(0, 1),
         0,
         false},
        {"nothing to pay", 0, {}, 0, 0, 0, true},
        {"nothing to pay, a card refused", 0, {{M::CartaoCredito, Reais(1), 0}}, 0, 0, 0, true},
        {"the largest note typed",
         T,
         {{M::Dinheiro, PaymentMoney::Largest * 2, PaymentMoney::Largest}},
         PaymentMoney::Largest,
         0,
         PaymentMoney::Largest - T,
         true},
    };
    for (const PaymentCase& c : cases) {
        SCOPED_TRACE(c.name);
        SalePayment payment(c.total);
        for (const Step& step : c.steps)
            EXPECT_EQ(payment.SetAmount(step.method, step.amount), step.kept);
        EXPECT_EQ(payment.Amount(M::Dinheiro), c.cash);
        EXPECT_EQ(payment.Due(), c.due);
        EXPECT_EQ(payment.Change(), c.change);
        EXPECT_EQ(payment.Covers(), c.covers);
        // What stays in the drawer and what the other methods took add up to the total
        // whenever the payment covers it, which the day's money by method relies on.
        qint64 nonCash = 0;
        for (const M method : {M::Pix, M::CartaoDebito, M::CartaoCredito}) {
            EXPECT_LE(payment.Amount(method), payment.Limit(method));
            nonCash += payment.Amount(method);
        }
        EXPECT_LE(nonCash, payment.Total());
        EXPECT_LE(payment.Change(), payment.Amount(M::Dinheiro));
        if (c.covers) {
            EXPECT_EQ(payment.CashKept() + nonCash, payment.Total());
        }
    }
}

TEST(SalePayment, DefaultCashUntilTyped)
{
    SalePayment payment(Reais(17));
    EXPECT_FALSE(payment.CashTyped());
    payment.SetAmount(M::CartaoDebito, Reais(4));
    EXPECT_EQ(payment.DefaultCash(), Reais(13));
    EXPECT_EQ(payment.Limit(M::Pix), Reais(13));
    payment.SetAmount(M::Dinheiro, Reais(13));
    EXPECT_TRUE(payment.CashTyped());
    payment.SetAmount(M::CartaoDebito, 0);
    EXPECT_EQ(payment.DefaultCash(), Reais(17));
    EXPECT_EQ(payment.Amount(M::Dinheiro), Reais(13));
}

TEST(SalePayment, RefusesATotalNoPaymentTakes)
{
    EXPECT_THROW(SalePayment(-Reais(1)), AppError);
    EXPECT_THROW(SalePayment(PaymentMoney::Largest + PaymentMoney::PerCent), AppError);
    EXPECT_NO_THROW(SalePayment(PaymentMoney::Largest));
}

} // namespace
