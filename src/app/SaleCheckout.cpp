#include "app/SaleCheckout.h"

#include "app/CashierOperations.h"
#include "app/CompanySettings.h"
#include "app/TFrmReceber.h"
#include "printui/PrnDialogo.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

SaleCheckout::SaleCheckout(CashierOperations& operations, QWidget* window)
    : m_operations(operations), m_window(window)
{}

std::optional<SaleReport>
SaleCheckout::Receive(const SaleItems& items, const VoucherLook& look,
                      const std::function<PaperAnswer(const QString&)>& ask)
{
    if (items.IsEmpty())
        return std::nullopt;
    std::optional<SalePayment> payment;
    {
        TFrmReceber receber(items.Total(), ShopPixAccount(), m_window);
        if (receber.exec() != QDialog::Accepted)
            return std::nullopt;
        payment = receber.Payment();
    }
    // The money is in hand: a cancelled destination leaves the vouchers unprinted, their
    // numbers used, as an issue's, and the sale's report names them to issue again.
    const std::optional<TPrnDialogoResult> destination =
        ChooseDestination(DestinationFor::Vouchers);
    const SaleOrder order{items,
                          *payment,
                          destination,
                          look,
                          ReadSetting(SettingsKeys::ComprovanteVenda),
                          ReadSetting(SettingsKeys::AbrirGaveta)};
    return m_operations.Sell(order, ask);
}
