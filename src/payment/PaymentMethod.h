#pragma once

#include <array>
#include <cstddef>

// The ways a customer pays, in the payment window's tab order.
enum class PaymentMethod
{
    Dinheiro,
    Pix,
    CartaoDebito,
    CartaoCredito
};
constexpr int PaymentMethodCount = 4;

struct PaymentMethodInfo
{
    PaymentMethod method;
    const char* label;      // the payment window's field, UTF-8
    const char* reportName; // the day's report, UTF-8
};

inline constexpr std::array<PaymentMethodInfo, PaymentMethodCount> PaymentMethods{{
    {PaymentMethod::Dinheiro, "Dinheiro", "DINHEIRO"},
    {PaymentMethod::Pix, "PIX", "PIX"},
    {PaymentMethod::CartaoDebito, "Cartão de Débito", "CARTÃO DE DÉBITO"},
    {PaymentMethod::CartaoCredito, "Cartão de Crédito", "CARTÃO DE CRÉDITO"},
}};

constexpr const PaymentMethodInfo& PaymentMethodInfoOf(PaymentMethod method)
{
    return PaymentMethods[std::size_t(method)];
}

static_assert(
    [] {
        for (int i = 0; i < PaymentMethodCount; ++i)
            if (int(PaymentMethods[std::size_t(i)].method) != i)
                return false;
        return true;
    }(),
    "PaymentMethods lists the methods in their order");
