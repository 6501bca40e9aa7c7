#pragma once

#include "app/SaleOrder.h"
#include "app/VoucherSettlement.h"

#include <functional>
#include <optional>

class CashierOperations;
class QWidget;

// What "Receber" does with a sale: the payment window for its total and the shop's PIX
// account, then one destination for all its vouchers, then the sale operation with the
// sale's settings as saved.
class SaleCheckout
{
public:
    SaleCheckout(CashierOperations& operations, QWidget* window);

    // Nothing when the cashier went back to the sale; else what the operation reported. A
    // refusal before anything was taken raises.
    std::optional<SaleReport> Receive(const SaleItems& items, const VoucherLook& look,
                                      const std::function<PaperAnswer(const QString&)>& ask);

private:
    CashierOperations& m_operations;
    QWidget* m_window;
};
