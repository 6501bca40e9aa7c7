#include "app/TFrmMovimentoCaixa.h"

#include "app/WindowParts.h"
#include "common/widgets/TRealEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmMovimentoCaixa::TFrmMovimentoCaixa(JournalKind kind, std::function<bool(qint64)> accepts,
                                       QWidget* parent)
    : QDialog(parent), m_accepts(std::move(accepts))
{
    const bool supply = kind == JournalKind::Suprimento;
    setObjectName(supply ? QStringLiteral("FrmSuprimento") : QStringLiteral("FrmSangria"));
    setWindowTitle(supply ? QStringLiteral("Suprimento de Caixa")
                          : QStringLiteral("Sangria de Caixa"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(10);
    auto* valor = new QLabel(QStringLiteral("Valor"), this);
    m_editValor =
        MakeRealEdit(this, QStringLiteral("EditValor"), QRect(0, 0, 150, 24), QStringLiteral(".2"));
    m_editValor->setMinimumSize(150, 24);
    valor->setBuddy(m_editValor);
    fields->addWidget(valor, 0, 0);
    fields->addWidget(m_editValor, 0, 1, Qt::AlignLeft);
    auto* observacao = new QLabel(QStringLiteral("Observação"), this);
    m_editObservacao = new QLineEdit(this);
    m_editObservacao->setObjectName(QStringLiteral("EditObservacao"));
    m_editObservacao->setMaxLength(200);
    m_editObservacao->setMinimumWidth(320);
    observacao->setBuddy(m_editObservacao);
    fields->addWidget(observacao, 1, 0);
    fields->addWidget(m_editObservacao, 1, 1);
    layout->addLayout(fields);
    m_lblAviso = new QLabel(this);
    m_lblAviso->setObjectName(QStringLiteral("LblAviso"));
    m_lblAviso->setWordWrap(true);
    layout->addWidget(m_lblAviso);

    auto* buttons = new QHBoxLayout;
    m_btnRegistrar = MakeButton(this, QStringLiteral("BtnRegistrar"), QStringLiteral("Registrar"),
                                QRect(0, 0, 110, 30), QStyle::SP_DialogOkButton);
    QPushButton* cancelar =
        MakeButton(this, QStringLiteral("BtnCancelar"), QStringLiteral("Cancelar"),
                   QRect(0, 0, 110, 30), QStyle::SP_DialogCancelButton);
    for (QPushButton* button : {m_btnRegistrar, cancelar})
        button->setMinimumSize(110, 30);
    // Enter in either field records; Escape is the dialog's own reject.
    m_btnRegistrar->setDefault(true);
    buttons->addWidget(m_btnRegistrar);
    buttons->addStretch(1);
    buttons->addWidget(cancelar);
    layout->addLayout(buttons);
    connect(m_btnRegistrar, &QPushButton::clicked, this, &TFrmMovimentoCaixa::Confirm);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(m_editValor, m_editObservacao);
    setTabOrder(m_editObservacao, m_btnRegistrar);
    setTabOrder(m_btnRegistrar, cancelar);
    ensurePolished();
    setFixedSize(sizeHint());
}

QString TFrmMovimentoCaixa::Note() const
{
    return m_editObservacao->text().trimmed();
}

void TFrmMovimentoCaixa::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_editValor->setFocus(Qt::OtherFocusReason);
}

void TFrmMovimentoCaixa::Confirm()
{
    QString why;
    const std::optional<qint64> amount = TypedMoney(*m_editValor, why);
    if (amount && *amount == 0)
        why = QStringLiteral("Digite um valor maior que zero.");
    if (!why.isEmpty() || !amount) {
        m_lblAviso->setText(why);
        m_editValor->setFocus(Qt::OtherFocusReason);
        m_editValor->selectAll();
        return;
    }
    m_lblAviso->clear();
    if (m_accepts && !m_accepts(*amount)) {
        m_editValor->setFocus(Qt::OtherFocusReason);
        m_editValor->selectAll();
        return;
    }
    m_amount = *amount;
    accept();
}
