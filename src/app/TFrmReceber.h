#pragma once

#include "payment/PaymentMethod.h"
#include "payment/PixCharge.h"
#include "payment/SalePayment.h"

#include <QByteArray>
#include <QDialog>
#include <array>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TRealEdit;

// "Receber Pagamento": the sale's total and what the customer gives in each method, with
// what is still due or the change. Cash starts as all that the other methods leave due, so
// Enter alone takes the sale in cash. An amount in PIX shows its QR code, and "Confirmar"
// then asks whether the PIX arrived. exec() gives Accepted only for a payment that covers
// the total; Escape ("Voltar") leaves with nothing taken.
class TFrmReceber : public QDialog
{
    Q_OBJECT
public:
    // total in ten-thousandths; pix names the shop's account (its amount is the window's to
    // set). A charge whose code cannot be made, an empty key among them, turns PIX off and
    // the window says why. Raises AppError for a total no payment takes.
    TFrmReceber(qint64 total, PixCharge pix, QWidget* parent = nullptr);

    // What was given in each method, the change and the cash kept; meaningful once exec()
    // gave Accepted.
    const SalePayment& Payment() const { return m_payment; }
    qint64 Amount(PaymentMethod method) const { return m_payment.Amount(method); }
    qint64 CashHandedOver() const { return m_payment.Amount(PaymentMethod::Dinheiro); }
    qint64 Change() const { return m_payment.Change(); }
    // The PIX code shown for the amount in PIX; empty with no amount in PIX.
    QByteArray PixPayload() const { return m_pixPayload; }
    bool PixAvailable() const { return m_pixError.isEmpty(); }

    TRealEdit* Edit(PaymentMethod method) const { return m_edits[std::size_t(method)]; }
    QLabel* LblTotal() const { return m_lblTotal; }
    QLabel* LblSituacao() const { return m_lblSituacao; }
    // The QR code, or the text of why there is none.
    QLabel* ImgQrCode() const { return m_imgQrCode; }
    QPlainTextEdit* EditCopiaECola() const { return m_editCopiaECola; }
    QPushButton* BtnConfirmar() const { return m_btnConfirmar; }
    QPushButton* BtnVoltar() const { return m_btnVoltar; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Typed(PaymentMethod method);
    void ShowAmount(PaymentMethod method);
    void Refresh();
    void ShowPix();
    void Confirm();

    SalePayment m_payment;
    PixCharge m_pix;
    QString m_pixError; // why PIX is off; empty when it is on
    // Why a field's text is no amount; the field then counts as zero.
    std::array<QString, PaymentMethodCount> m_typedErrors;
    QByteArray m_pixPayload;
    std::optional<qint64> m_pixShownFor; // the PIX amount the code and its text show
    std::array<TRealEdit*, PaymentMethodCount> m_edits{};
    QLabel* m_lblTotal = nullptr;
    QLabel* m_lblSituacao = nullptr;
    QLabel* m_imgQrCode = nullptr;
    QLabel* m_lblCopiaECola = nullptr;
    QPlainTextEdit* m_editCopiaECola = nullptr;
    QPushButton* m_btnConfirmar = nullptr;
    QPushButton* m_btnVoltar = nullptr;
};
