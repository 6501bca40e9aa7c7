#include "app/TFrmContagem.h"

#include "app/WindowParts.h"
#include "common/widgets/TRealEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmContagem::TFrmContagem(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmContagem"));
    setWindowTitle(QStringLiteral("Contar a Gaveta"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Conte as notas e as moedas da gaveta e digite o total."), this));
    auto* field = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Dinheiro contado"), this);
    m_editContado = MakeRealEdit(this, QStringLiteral("EditContado"), QRect(0, 0, 150, 24),
                                 QStringLiteral(".2"));
    m_editContado->setMinimumSize(150, 24);
    label->setBuddy(m_editContado);
    field->addWidget(label);
    field->addWidget(m_editContado);
    field->addStretch(1);
    layout->addLayout(field);
    m_lblAviso = new QLabel(this);
    m_lblAviso->setObjectName(QStringLiteral("LblAviso"));
    m_lblAviso->setWordWrap(true);
    layout->addWidget(m_lblAviso);

    auto* buttons = new QHBoxLayout;
    QPushButton* registrar =
        MakeButton(this, QStringLiteral("BtnRegistrar"), QStringLiteral("Registrar"),
                   QRect(0, 0, 110, 30), QStyle::SP_DialogOkButton);
    QPushButton* cancelar =
        MakeButton(this, QStringLiteral("BtnCancelar"), QStringLiteral("Cancelar"),
                   QRect(0, 0, 110, 30), QStyle::SP_DialogCancelButton);
    for (QPushButton* button : {registrar, cancelar})
        button->setMinimumSize(110, 30);
    registrar->setDefault(true);
    buttons->addWidget(registrar);
    buttons->addStretch(1);
    buttons->addWidget(cancelar);
    layout->addLayout(buttons);
    connect(registrar, &QPushButton::clicked, this, &TFrmContagem::Confirm);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(m_editContado, registrar);
    setTabOrder(registrar, cancelar);
    ensurePolished();
    setFixedSize(sizeHint());
}

void TFrmContagem::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_editContado->setFocus(Qt::OtherFocusReason);
}

void TFrmContagem::Confirm()
{
    QString why;
    const std::optional<qint64> counted = TypedMoney(*m_editContado, why);
    if (!counted) {
        m_lblAviso->setText(why);
        m_editContado->setFocus(Qt::OtherFocusReason);
        m_editContado->selectAll();
        return;
    }
    m_counted = *counted;
    accept();
}
