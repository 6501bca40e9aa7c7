#include "app/TFrmImprimir.h"

#include "app/WindowParts.h"
#include "common/AppError.h"
#include "common/widgets/TRealEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <limits>

TFrmImprimir::TFrmImprimir(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Imprimir Fichas"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(426, 191);
    setFont(WindowFont());
}

const TFrmImprimir& TFrmImprimir::Built() const
{
    // Made on first use; the dialog is the same dialog before and after.
    if (!m_editDescricao)
        const_cast<TFrmImprimir*>(this)->Build();
    return *this;
}

void TFrmImprimir::Build()
{
    QFrame* panel1 = MakePanel(this, QStringLiteral("Panel1"), QRect(3, 8, 414, 118));
    MakeLabel(panel1, QStringLiteral("Descrição"), QPoint(16, 8));
    m_editDescricao = new QLineEdit(panel1);
    m_editDescricao->setObjectName(QStringLiteral("EditDescricao"));
    m_editDescricao->setGeometry(16, 24, 385, 21);
    m_editDescricao->setReadOnly(true);
    MakeLabel(panel1, QStringLiteral("Preço"), QPoint(16, 48));
    m_editValor = MakeRealEdit(panel1, QStringLiteral("EditValor"), QRect(16, 64, 89, 21),
                               QStringLiteral("10.2"));
    m_editValor->setReadOnly(true);
    MakeLabel(panel1, QStringLiteral("Qtde"), QPoint(111, 48));
    m_editQtde = MakeRealEdit(panel1, QStringLiteral("EditQtde"), QRect(111, 64, 89, 21),
                              QStringLiteral("10.0"));

    QFrame* panel2 = MakePanel(this, QStringLiteral("Panel2"), QRect(3, 132, 414, 45));
    m_btnImprimir = MakeButton(panel2, QStringLiteral("BtnImprimir"), QStringLiteral("Imprimir"),
                               QRect(16, 5, 110, 35), QStyle::SP_DialogOkButton);
    m_btnCancelar = MakeButton(panel2, QStringLiteral("BtnCancelar"), QStringLiteral("Cancelar"),
                               QRect(291, 5, 110, 35), QStyle::SP_DialogCancelButton);
    // Neither button is the default: Enter walks the fields instead.
    for (QPushButton* button : {m_btnImprimir, m_btnCancelar}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_btnImprimir, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(m_btnCancelar, &QPushButton::clicked, this, [this] { done(mrCancel); });

    setTabOrder(m_editDescricao, m_editValor);
    setTabOrder(m_editValor, m_editQtde);
    setTabOrder(m_editQtde, m_btnImprimir);
    setTabOrder(m_btnImprimir, m_btnCancelar);

    // Every key goes to the dialog before its controls.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TFrmImprimir::SetProduct(const QString& description, double price)
{
    Built();
    m_editValor->SetValue(price);
    m_editDescricao->setText(description);
    m_editQtde->SetValue(1);
}

qint32 TFrmImprimir::Quantity() const
{
    const double typed = std::trunc(EditQtde()->Value());
    if (typed < std::numeric_limits<qint32>::min() || typed > std::numeric_limits<qint32>::max())
        throw AppError(QStringLiteral("Quantidade inválida: %1").arg(typed, 0, 'f', 0));
    return qint32(typed);
}

void TFrmImprimir::reject()
{
    // Closing the window comes through here, so it gives the same result as Cancelar.
    done(mrCancel);
}

void TFrmImprimir::setVisible(bool visible)
{
    if (visible)
        Built();
    QDialog::setVisible(visible);
}

void TFrmImprimir::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done at each showing, because a reused dialog would otherwise keep the focus on the button
    // that closed it.
    m_editQtde->setFocus(Qt::OtherFocusReason);
}

bool TFrmImprimir::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key, so the control does not act on the same Enter a second
    // time.
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TFrmImprimir::keyPressEvent(QKeyEvent* event)
{
    if (FormKeyDown(event))
        return;
    // QDialog's own handler would reject the dialog on Escape, so the key is accepted before
    // reaching it.
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // Escape does nothing here
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmImprimir::FormKeyDown(QKeyEvent* event)
{
    // Key_Return is the main key and Key_Enter the one on the numeric keypad.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
        button->click();
        return true;
    }
    // From the quantity field the first Enter moves to Imprimir and the second clicks it, closing
    // the dialog with mrOk.
    focusNextChild();
    return true;
}
