#include "app/TFrmReceber.h"

#include "app/Confirmations.h"
#include "app/VoucherIssue.h"
#include "app/WindowParts.h"
#include "common/AppError.h"
#include "common/widgets/TRealEdit.h"
#include "payment/BrCode.h"
#include "payment/PaymentMoney.h"
#include "payment/QrCodeImage.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// The side of the square the QR code is drawn in: a phone reads it from the counter.
constexpr int QrArea = 264;

QFont Larger(QFont font, int points, bool bold)
{
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QString MoneyText(qint64 currency)
{
    return QStringLiteral("R$ ") + FormatMoney(currency);
}

// A field's number in ten-thousandths: below zero is nothing given, and a number past any
// payment is kept above the largest so that the payment cuts it down.
qint64 Currency(double reais)
{
    if (!(reais > 0))
        return 0;
    if (reais >= double(PaymentMoney::Largest / PaymentMoney::PerReal + 1))
        return PaymentMoney::Largest + PaymentMoney::PerReal;
    return std::llround(reais * double(PaymentMoney::PerReal));
}

QString EditName(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::Dinheiro:
        return QStringLiteral("EditDinheiro");
    case PaymentMethod::Pix:
        return QStringLiteral("EditPix");
    case PaymentMethod::CartaoDebito:
        return QStringLiteral("EditDebito");
    case PaymentMethod::CartaoCredito:
        return QStringLiteral("EditCredito");
    }
    return QString();
}
} // namespace

TFrmReceber::TFrmReceber(qint64 total, PixCharge pix, QWidget* parent)
    : QDialog(parent), m_payment(total), m_pix(std::move(pix))
{
    setObjectName(QStringLiteral("FrmReceber"));
    setWindowTitle(QStringLiteral("Receber Pagamento"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    QFrame* panelValores = MakePanel(this, QStringLiteral("PanelValores"), QRect());
    auto* valores = new QVBoxLayout(panelValores);
    valores->setContentsMargins(16, 12, 16, 12);
    m_lblTotal =
        new QLabel(QStringLiteral("Total da Venda: ") + MoneyText(m_payment.Total()), panelValores);
    m_lblTotal->setObjectName(QStringLiteral("LblTotal"));
    m_lblTotal->setFont(Larger(font(), 14, true));
    valores->addWidget(m_lblTotal);
    valores->addSpacing(12);
    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(10);
    fields->setHorizontalSpacing(12);
    for (const PaymentMethodInfo& info : PaymentMethods) {
        const int row = int(info.method);
        auto* label = new QLabel(QString::fromUtf8(info.label), panelValores);
        label->setFont(Larger(font(), 11, false));
        TRealEdit* edit = MakeRealEdit(panelValores, EditName(info.method), QRect(0, 0, 150, 28),
                                       QStringLiteral(".2"));
        edit->setFont(Larger(font(), 12, false));
        edit->setMinimumSize(150, 28);
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        m_edits[std::size_t(row)] = edit;
        connect(edit, &QLineEdit::textEdited, this,
                [this, method = info.method] { Typed(method); });
        connect(edit, &TRealEdit::Exited, this,
                [this, method = info.method] { ShowAmount(method); });
    }
    valores->addLayout(fields);
    valores->addSpacing(16);
    m_lblSituacao = new QLabel(panelValores);
    m_lblSituacao->setObjectName(QStringLiteral("LblSituacao"));
    m_lblSituacao->setFont(Larger(font(), 14, true));
    m_lblSituacao->setWordWrap(true);
    m_lblSituacao->setMinimumHeight(48);
    valores->addWidget(m_lblSituacao);
    valores->addStretch(1);
    top->addWidget(panelValores);

    QFrame* panelPix = MakePanel(this, QStringLiteral("PanelPix"), QRect());
    auto* pixLayout = new QVBoxLayout(panelPix);
    pixLayout->setContentsMargins(12, 12, 12, 12);
    m_imgQrCode = new QLabel(panelPix);
    m_imgQrCode->setObjectName(QStringLiteral("ImgQrCode"));
    m_imgQrCode->setFixedSize(QrArea, QrArea);
    m_imgQrCode->setAlignment(Qt::AlignCenter);
    m_imgQrCode->setWordWrap(true);
    pixLayout->addWidget(m_imgQrCode, 0, Qt::AlignHCenter);
    m_lblCopiaECola = new QLabel(QStringLiteral("Pix copia e cola"), panelPix);
    pixLayout->addWidget(m_lblCopiaECola);
    m_editCopiaECola = new QPlainTextEdit(panelPix);
    m_editCopiaECola->setObjectName(QStringLiteral("EditCopiaECola"));
    m_editCopiaECola->setReadOnly(true);
    m_editCopiaECola->setWordWrapMode(QTextOption::WrapAnywhere);
    m_editCopiaECola->setFixedSize(QrArea, 6 * m_editCopiaECola->fontMetrics().lineSpacing());
    // Selected with the mouse to be copied; Tab walks the amounts and the buttons only.
    m_editCopiaECola->setFocusPolicy(Qt::ClickFocus);
    m_lblCopiaECola->setBuddy(m_editCopiaECola);
    pixLayout->addWidget(m_editCopiaECola);
    pixLayout->addStretch(1);
    top->addWidget(panelPix);

    QFrame* panelBotoes = MakePanel(this, QStringLiteral("PanelBotoes"), QRect());
    auto* botoes = new QHBoxLayout(panelBotoes);
    botoes->setContentsMargins(16, 5, 16, 5);
    m_btnConfirmar =
        MakeButton(panelBotoes, QStringLiteral("BtnConfirmar"), QStringLiteral("Confirmar"),
                   QRect(0, 0, 110, 35), QStyle::SP_DialogOkButton);
    m_btnVoltar = MakeButton(panelBotoes, QStringLiteral("BtnVoltar"), QStringLiteral("Voltar"),
                             QRect(0, 0, 110, 35), QStyle::SP_DialogCancelButton);
    for (QPushButton* button : {m_btnConfirmar, m_btnVoltar})
        button->setMinimumSize(110, 35);
    // Enter in any amount confirms; on a focused button it presses that button.
    m_btnConfirmar->setDefault(true);
    botoes->addWidget(m_btnConfirmar);
    botoes->addStretch(1);
    botoes->addWidget(m_btnVoltar);
    layout->addWidget(panelBotoes);
    connect(m_btnConfirmar, &QPushButton::clicked, this, &TFrmReceber::Confirm);
    connect(m_btnVoltar, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(Edit(PaymentMethod::Dinheiro), Edit(PaymentMethod::Pix));
    setTabOrder(Edit(PaymentMethod::Pix), Edit(PaymentMethod::CartaoDebito));
    setTabOrder(Edit(PaymentMethod::CartaoDebito), Edit(PaymentMethod::CartaoCredito));
    setTabOrder(Edit(PaymentMethod::CartaoCredito), m_btnConfirmar);
    setTabOrder(m_btnConfirmar, m_btnVoltar);

    if (m_pix.key.trimmed().isEmpty()) {
        m_pixError = QStringLiteral("a loja não tem chave PIX. Grave a \"Chave PIX\", o \"Nome do "
                                    "recebedor\" e a \"Cidade\" na página \"Empresa\".");
    } else {
        // Any code of this account fails as a code of one cent would: found before the
        // cashier types an amount.
        PixCharge probe = m_pix;
        probe.amount = PaymentMoney::PerCent;
        try {
            BrCode::Payload(probe);
        } catch (const AppError& error) {
            m_pixError = error.message();
        }
    }
    if (!m_pixError.isEmpty()) {
        Edit(PaymentMethod::Pix)->setEnabled(false);
        Edit(PaymentMethod::Pix)->setToolTip(QStringLiteral("PIX desligado: ") + m_pixError);
    }

    for (int i = 0; i < PaymentMethodCount; ++i)
        ShowAmount(PaymentMethod(i));
    Refresh();
    // The style sheet's borders and paddings count in the size.
    ensurePolished();
    setFixedSize(sizeHint());
}

void TFrmReceber::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Edit(PaymentMethod::Dinheiro)->setFocus(Qt::OtherFocusReason);
}

void TFrmReceber::Typed(PaymentMethod method)
{
    qint64 typed = 0;
    QString& error = m_typedErrors[std::size_t(method)];
    try {
        typed = Currency(Edit(method)->Value());
        error.clear();
    } catch (const AppError& raised) {
        error = raised.message();
    }
    const qint64 kept = m_payment.SetAmount(method, typed);
    // An amount cut down to what is due shows at once, not only when the field is left.
    if (kept < PaymentMoney::RoundToCent(typed))
        ShowAmount(method);
    Refresh();
}

void TFrmReceber::ShowAmount(PaymentMethod method)
{
    // Whole cents are exact in a double's decimal expansion to two places.
    Edit(method)->SetValue(double(m_payment.Amount(method)) / double(PaymentMoney::PerReal));
}

void TFrmReceber::Refresh()
{
    if (!m_payment.CashTyped())
        ShowAmount(PaymentMethod::Dinheiro);
    ShowPix();

    const auto typedError = std::find_if(m_typedErrors.cbegin(), m_typedErrors.cend(),
                                         [](const QString& error) { return !error.isEmpty(); });
    if (typedError != m_typedErrors.cend())
        m_lblSituacao->setText(*typedError);
    else if (m_payment.Due() > 0)
        m_lblSituacao->setText(QStringLiteral("Falta: ") + MoneyText(m_payment.Due()));
    else
        m_lblSituacao->setText(QStringLiteral("Troco: ") + MoneyText(m_payment.Change()));

    const bool pixReady = m_payment.Amount(PaymentMethod::Pix) == 0 || !m_pixPayload.isEmpty();
    m_btnConfirmar->setEnabled(m_payment.Covers() && pixReady &&
                               typedError == m_typedErrors.cend());
}

void TFrmReceber::ShowPix()
{
    const qint64 amount = m_payment.Amount(PaymentMethod::Pix);
    if (m_pixShownFor == amount)
        return;
    m_pixShownFor = amount;
    m_pixPayload.clear();
    m_editCopiaECola->clear();
    m_imgQrCode->clear();
    if (!m_pixError.isEmpty()) {
        m_imgQrCode->setText(QStringLiteral("PIX desligado: ") + m_pixError);
        return;
    }
    if (amount <= 0) {
        m_imgQrCode->setText(QStringLiteral("Digite um valor em PIX para mostrar o QR code."));
        return;
    }
    PixCharge charge = m_pix;
    charge.amount = amount;
    try {
        const QByteArray payload = BrCode::Payload(charge);
        const QImage image = QrCodeImageWithin(payload, QrArea);
        m_imgQrCode->setPixmap(QPixmap::fromImage(image));
        m_pixPayload = payload;
        m_editCopiaECola->setPlainText(QString::fromLatin1(payload));
    } catch (const AppError& error) {
        m_imgQrCode->setText(error.message());
    }
}

void TFrmReceber::Confirm()
{
    if (!m_btnConfirmar->isEnabled())
        return;
    const qint64 pix = m_payment.Amount(PaymentMethod::Pix);
    // Only the shop's bank app shows that the money arrived; the cashier looks before the
    // sale is taken. Without a yes the window stays, to wait or to take another method.
    if (pix > 0 &&
        !AskYesNoDeliberately(QStringLiteral("O PIX de %1 foi recebido?").arg(MoneyText(pix)))
             .value_or(false))
        return;
    accept();
}
