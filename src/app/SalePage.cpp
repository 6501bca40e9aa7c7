#include "app/SalePage.h"

#include "app/Confirmations.h"
#include "app/ErrorBox.h"
#include "app/SaleItemsModel.h"
#include "app/VoucherIssue.h"
#include "app/WindowParts.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <algorithm>

SalePage::SalePage(QWidget* parent) : DeferredPage([this] { Fill(); }, parent)
{
    setObjectName(QStringLiteral("TabVenda"));
    m_model = new SaleItemsModel(this);
    connect(m_model, &SaleItemsModel::totalChanged, this, [this](qint64 total) {
        if (m_lblTotal)
            ShowTotal(total);
    });
}

const SalePage& SalePage::Built() const
{
    // Made when first shown or used: the window's first paint shows another page.
    const_cast<SalePage*>(this)->Build();
    return *this;
}

void SalePage::Fill()
{
    QFrame* panel = MakePanel(this, QStringLiteral("PanelVenda"), QRect(3, 12, 404, 118));
    QLabel* quantidade = MakeLabel(panel, QStringLiteral("Quantidade"), QPoint(10, 6));
    m_editQuantidade = new QSpinBox(panel);
    m_editQuantidade->setObjectName(QStringLiteral("EditQuantidade"));
    m_editQuantidade->setGeometry(10, 22, 64, 24);
    m_editQuantidade->setRange(1, MaxQuantidade);
    m_editQuantidade->setValue(1);
    m_editQuantidade->setAlignment(Qt::AlignRight);
    quantidade->setBuddy(m_editQuantidade);

    QLabel* itens = MakeLabel(panel, QStringLiteral("Itens da Venda"), QPoint(90, 6));
    m_gidItens = new QTableView(panel);
    m_gidItens->setObjectName(QStringLiteral("GidItens"));
    m_gidItens->setAccessibleName(QStringLiteral("Itens da Venda"));
    m_gidItens->setGeometry(90, 22, 306, 90);
    m_gidItens->setModel(m_model);
    m_gidItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gidItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gidItens->setSelectionMode(QAbstractItemView::SingleSelection);
    m_gidItens->verticalHeader()->setDefaultSectionSize(18);
    // The product's name needs the room more than a line's number.
    m_gidItens->verticalHeader()->hide();
    // Every column in sight: the product's takes what the amounts leave.
    m_gidItens->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = m_gidItens->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(SaleItemsModel::Produto, QHeaderView::Stretch);
    m_gidItens->setColumnWidth(SaleItemsModel::Qtd, 36);
    m_gidItens->setColumnWidth(SaleItemsModel::Preco, 64);
    m_gidItens->setColumnWidth(SaleItemsModel::Subtotal, 70);
    itens->setBuddy(m_gidItens);
    m_gidItens->installEventFilter(this);

    m_lblTotal = new QLabel(this);
    m_lblTotal->setObjectName(QStringLiteral("LblTotal"));
    // In the application's font, not the window's, as the total has always been shown.
    QFont bold = QApplication::font(m_lblTotal);
    bold.setPointSize(11);
    bold.setBold(true);
    m_lblTotal->setFont(bold);
    // Said aloud to the customer: large, and wrapped after "Venda:" whatever the font, the
    // label being just wide enough for that and for the amounts of a counter's sales.
    const QFontMetrics metrics(bold);
    const int width =
        std::min(160, std::max(metrics.horizontalAdvance(QStringLiteral("Total da Venda:")),
                               metrics.horizontalAdvance(QStringLiteral("R$ 99.999,99"))) +
                          4);
    m_lblTotal->setGeometry(413 + (160 - width) / 2, 10, width, 42);
    m_lblTotal->setWordWrap(true);
    m_lblTotal->setAlignment(Qt::AlignCenter);

    m_btnReceber = MakeButton(this, QStringLiteral("BtnReceber"), QStringLiteral("Receber (F5)"),
                              QRect(413, 55, 160, 35), QStyle::SP_DialogApplyButton);
    m_btnCancelarVenda =
        MakeButton(this, QStringLiteral("BtnCancelarVenda"), QStringLiteral("Cancelar Venda (F8)"),
                   QRect(413, 95, 160, 35), QStyle::SP_DialogDiscardButton);
    setTabOrder(m_editQuantidade, m_gidItens);
    setTabOrder(m_gidItens, m_btnReceber);
    setTabOrder(m_btnReceber, m_btnCancelarVenda);

    connect(m_btnReceber, &QPushButton::clicked, this, [this] {
        if (!Sale().IsEmpty())
            emit receiveRequested();
    });
    connect(m_btnCancelarVenda, &QPushButton::clicked, this, &SalePage::cancelRequested);
    // Only while the page is shown: a hidden widget's shortcut does not fire.
    auto* receber = new QShortcut(QKeySequence(Qt::Key_F5), this);
    receber->setContext(Qt::WindowShortcut);
    connect(receber, &QShortcut::activated, m_btnReceber, &QPushButton::click);
    auto* cancelar = new QShortcut(QKeySequence(Qt::Key_F8), this);
    cancelar->setContext(Qt::WindowShortcut);
    connect(cancelar, &QShortcut::activated, m_btnCancelarVenda, &QPushButton::click);

    ShowTotal(Sale().Total());
}

const SaleItems& SalePage::Sale() const
{
    return m_model->Sale();
}

void SalePage::AddProduct(qint32 productId, const QString& produto, qint64 price)
{
    Built();
    const int row = m_model->Add(productId, produto, price, m_editQuantidade->value());
    m_gidItens->setCurrentIndex(m_model->index(row, SaleItemsModel::Produto));
    ResetQuantidade();
}

bool SalePage::TypedOnGrid(const QKeyEvent& key)
{
    Built();
    if (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    const QString text = key.text();
    if (text.size() != 1 || text[0] < u'0' || text[0] > u'9')
        return false;
    const QString typed =
        (m_quantidadeFresh ? QString() : QString::number(m_editQuantidade->value())) + text;
    const int value = typed.toInt();
    // A digit that would pass the most is not taken; a first 0 keeps the 1 until a digit
    // that counts.
    if (value > MaxQuantidade || value < 1)
        return true;
    m_editQuantidade->setValue(value);
    m_quantidadeFresh = false;
    return true;
}

void SalePage::RemoveCurrentLine()
{
    Built();
    const QModelIndex current = m_gidItens->currentIndex();
    if (current.isValid())
        m_model->Remove(current.row());
}

void SalePage::CancelSale()
{
    if (Sale().IsEmpty())
        return;
    if (ConfirmYesDefaultNo(QStringLiteral("Cancelar a venda?")))
        Clear();
}

void SalePage::Clear()
{
    m_model->Clear();
    ResetQuantidade();
}

bool SalePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_gidItens && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        RunHandler(this, [this] { RemoveCurrentLine(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SalePage::ShowTotal(qint64 total)
{
    m_lblTotal->setText(QStringLiteral("Total da Venda: R$ ") + FormatMoney(total));
    m_btnReceber->setEnabled(!Sale().IsEmpty());
    m_btnCancelarVenda->setEnabled(!Sale().IsEmpty());
}

void SalePage::ResetQuantidade()
{
    Built();
    m_editQuantidade->setValue(1);
    m_quantidadeFresh = true;
}
