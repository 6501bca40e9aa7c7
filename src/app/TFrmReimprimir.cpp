#include "app/TFrmReimprimir.h"

#include "app/CashierDocuments.h"
#include "app/WindowParts.h"
#include "common/TextUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

QVector<JournalVoucher> ReprintChoices(const QVector<JournalVoucher>& printed,
                                       const QString& station, bool allStations)
{
    QVector<JournalVoucher> mine;
    QVector<JournalVoucher> others;
    for (auto v = printed.rbegin(); v != printed.rend(); ++v)
        (v->station == station ? mine : others) << *v;
    if (allStations)
        mine += others;
    return mine;
}

TFrmReimprimir::TFrmReimprimir(const QVector<CashierPeriod>& periods, const QString& station,
                               QWidget* parent)
    : QDialog(parent), m_periods(periods), m_station(station)
{
    setObjectName(QStringLiteral("FrmReimprimir"));
    setWindowTitle(QStringLiteral("Reimprimir Fichas"));
    setFont(WindowFont());
    resize(587, 366);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Período:"), this));
    m_cbxPeriodo = new QComboBox(this);
    m_cbxPeriodo->setObjectName(QStringLiteral("CbxPeriodo"));
    for (const CashierPeriod& period : std::as_const(m_periods))
        m_cbxPeriodo->addItem(period.closed
                                  ? PeriodText(period)
                                  : QStringLiteral("Caixa aberto: ") + PeriodText(period));
    top->addWidget(m_cbxPeriodo, 1);
    layout->addLayout(top);

    m_lista = new QTableWidget(0, 4, this);
    m_lista->setObjectName(QStringLiteral("LstFichas"));
    m_lista->setHorizontalHeaderLabels({QStringLiteral("Número"), QStringLiteral("Produto"),
                                        QStringLiteral("Estação"), QStringLiteral("Data e hora")});
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lista->verticalHeader()->hide();
    m_lista->verticalHeader()->setDefaultSectionSize(18);
    m_lista->horizontalHeader()->setStretchLastSection(true);
    m_lista->setColumnWidth(0, 110);
    m_lista->setColumnWidth(1, 220);
    m_lista->setColumnWidth(2, 90);
    layout->addWidget(m_lista, 1);

    m_chkTodas = new QCheckBox(QStringLiteral("Todas as estações"), this);
    m_chkTodas->setObjectName(QStringLiteral("ChkTodas"));
    layout->addWidget(m_chkTodas);

    auto* buttons = new QDialogButtonBox(this);
    m_btnReimprimir =
        buttons->addButton(QStringLiteral("Reimprimir"), QDialogButtonBox::AcceptRole);
    m_btnReimprimir->setObjectName(QStringLiteral("BtnReimprimir"));
    m_btnRelatorio =
        buttons->addButton(QStringLiteral("Imprimir Relatório"), QDialogButtonBox::ActionRole);
    m_btnRelatorio->setObjectName(QStringLiteral("BtnRelatorio"));
    QPushButton* close = buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("BtnFechar"));
    layout->addWidget(buttons);

    connect(m_btnReimprimir, &QPushButton::clicked, this, [this] {
        m_choice = Choice::Vouchers;
        accept();
    });
    connect(m_btnRelatorio, &QPushButton::clicked, this, [this] {
        m_choice = Choice::Report;
        accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_lista, &QTableWidget::cellDoubleClicked, m_btnReimprimir, &QPushButton::click);
    connect(m_lista, &QTableWidget::itemSelectionChanged, this,
            [this] { m_btnReimprimir->setEnabled(m_lista->selectionModel()->hasSelection()); });
    connect(m_chkTodas, &QCheckBox::toggled, this, &TFrmReimprimir::Fill);
    connect(m_cbxPeriodo, &QComboBox::currentIndexChanged, this, &TFrmReimprimir::Fill);
    m_btnRelatorio->setEnabled(!m_periods.isEmpty());
    Fill();
}

void TFrmReimprimir::Fill()
{
    const int period = m_cbxPeriodo->currentIndex();
    m_shown = period < 0
                  ? QVector<JournalVoucher>()
                  : ReprintChoices(m_periods[period].printed, m_station, m_chkTodas->isChecked());
    m_lista->clearSelection();
    m_lista->setRowCount(int(m_shown.size()));
    for (int row = 0; row < m_shown.size(); ++row) {
        const JournalVoucher& v = m_shown[row];
        const QStringList cells = {StrZero(v.number, 5) + QStringLiteral(" - ") +
                                       StrZero(v.position, 3) + u'/' + StrZero(v.quantity, 3),
                                   UpperCaseAccents(v.produto), v.station,
                                   v.when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))};
        for (int column = 0; column < cells.size(); ++column)
            m_lista->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    if (!m_shown.isEmpty())
        m_lista->selectRow(0);
    m_btnReimprimir->setEnabled(!m_shown.isEmpty());
}

QVector<JournalVoucher> TFrmReimprimir::ChosenVouchers() const
{
    QVector<JournalVoucher> chosen;
    QModelIndexList rows = m_lista->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows)
        chosen << m_shown[row.row()];
    return chosen;
}

const CashierPeriod& TFrmReimprimir::ChosenPeriod() const
{
    return m_periods[qMax(m_cbxPeriodo->currentIndex(), 0)];
}
