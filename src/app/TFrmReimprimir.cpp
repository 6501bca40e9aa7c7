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
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

QString ReprintPeriodName(const CashierPeriod& period)
{
    if (!period.closed)
        return QStringLiteral("Caixa aberto: ") + PeriodText(period);
    return period.closeNumber > 0
               ? QStringLiteral("Nº %1: ").arg(StrZero(period.closeNumber, 4)) + PeriodText(period)
               : PeriodText(period);
}

QVector<PrintedVoucher> ReprintChoices(const QVector<PrintedVoucher>& printed,
                                       const QString& station, bool allStations)
{
    QVector<PrintedVoucher> mine;
    QVector<PrintedVoucher> others;
    for (auto v = printed.rbegin(); v != printed.rend(); ++v)
        (v->series.station == station ? mine : others) << *v;
    if (allStations)
        mine += others;
    return mine;
}

QString ReprintJournalNotice(const CashierPeriod& period)
{
    // A few lines each are enough to find the rest in the report.
    static constexpr qsizetype Named = 5;
    QStringList lines;
    const auto name = [&lines](const QString& title, const QVector<JournalEvent>& events,
                               bool withReason) {
        if (events.isEmpty())
            return;
        lines << title + QStringLiteral(" (fora do total):");
        for (qsizetype i = 0; i < std::min(events.size(), Named); ++i)
            lines << QStringLiteral("  ") + events[i].Where() +
                         (withReason ? QStringLiteral(": ") + events[i].why : QString());
        if (events.size() > Named)
            lines << QStringLiteral("  (e mais %1)").arg(events.size() - Named);
    };
    name(QStringLiteral("GRAVAÇÃO INTERROMPIDA"), period.interrupted, false);
    name(QStringLiteral("ATENÇÃO: MOVIMENTO ALTERADO"), period.altered, true);
    return lines.join(u'\n');
}

QVector<UnconfirmedVoucher> UnconfirmedChoices(const QVector<UnconfirmedVoucher>& unconfirmed,
                                               const QString& station, bool allStations)
{
    QVector<UnconfirmedVoucher> mine;
    QVector<UnconfirmedVoucher> others;
    for (auto u = unconfirmed.rbegin(); u != unconfirmed.rend(); ++u)
        (u->voucher.series.station == station ? mine : others) << *u;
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
        m_cbxPeriodo->addItem(ReprintPeriodName(period));
    top->addWidget(m_cbxPeriodo, 1);
    layout->addLayout(top);
    m_lblMovimento = new QLabel(this);
    m_lblMovimento->setObjectName(QStringLiteral("LblMovimento"));
    m_lblMovimento->setWordWrap(true);
    m_lblMovimento->setTextFormat(Qt::PlainText);
    layout->addWidget(m_lblMovimento);

    m_lista = new QTableWidget(0, 5, this);
    m_lista->setObjectName(QStringLiteral("LstFichas"));
    m_lista->setHorizontalHeaderLabels({QStringLiteral("Número"), QStringLiteral("Produto"),
                                        QStringLiteral("Estação"), QStringLiteral("Data e hora"),
                                        QStringLiteral("Situação")});
    m_lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lista->verticalHeader()->hide();
    m_lista->verticalHeader()->setDefaultSectionSize(18);
    m_lista->horizontalHeader()->setStretchLastSection(true);
    m_lista->setColumnWidth(0, 104);
    m_lista->setColumnWidth(1, 150);
    m_lista->setColumnWidth(2, 70);
    m_lista->setColumnWidth(3, 130);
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
    m_btnConferir =
        buttons->addButton(QStringLiteral("Conferir Ficha"), QDialogButtonBox::ActionRole);
    m_btnConferir->setObjectName(QStringLiteral("BtnConferir"));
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
    connect(m_btnConferir, &QPushButton::clicked, this, [this] {
        m_choice = Choice::Settle;
        accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_lista, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        (row < m_unconfirmed.size() ? m_btnConferir : m_btnReimprimir)->click();
    });
    connect(m_lista, &QTableWidget::itemSelectionChanged, this, &TFrmReimprimir::SelectionChanged);
    connect(m_chkTodas, &QCheckBox::toggled, this, &TFrmReimprimir::Fill);
    connect(m_cbxPeriodo, &QComboBox::currentIndexChanged, this, &TFrmReimprimir::Fill);
    m_btnRelatorio->setEnabled(!m_periods.isEmpty());
    Fill();
    // It grows like the main window; at its first size every column shows whole.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setMinimumSize(587, 366);
    resize(FirstSize());
}

QSize TFrmReimprimir::FirstSize()
{
    // No column narrower than it was drawn, none narrower than its title or its cells.
    const QHeaderView* header = m_lista->horizontalHeader();
    const QAbstractItemView* cells = m_lista;
    int columns = 0;
    for (int column = 0; column < m_lista->columnCount(); ++column) {
        const int width = std::max({m_lista->columnWidth(column), cells->sizeHintForColumn(column),
                                    header->sectionSizeHint(column)});
        if (column + 1 < m_lista->columnCount())
            m_lista->setColumnWidth(column, width);
        columns += width;
    }
    // The list's frame, a vertical scroll bar and the window's margins around it.
    const QMargins margins = layout()->contentsMargins();
    const int around = 2 * m_lista->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent) + margins.left() +
                       margins.right();
    QSize size(qMax(587, columns + around), 366);
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

void TFrmReimprimir::Fill()
{
    const int period = m_cbxPeriodo->currentIndex();
    const bool all = m_chkTodas->isChecked();
    m_shown = period < 0 ? QVector<PrintedVoucher>()
                         : ReprintChoices(m_periods[period].printed, m_station, all);
    // A closed period's report has told what it had; what is left is settled before a close.
    m_unconfirmed = period < 0 || m_periods[period].closed
                        ? QVector<UnconfirmedVoucher>()
                        : UnconfirmedChoices(m_periods[period].unconfirmed, m_station, all);
    const QString notice = period < 0 ? QString() : ReprintJournalNotice(m_periods[period]);
    m_lblMovimento->setText(notice);
    m_lblMovimento->setVisible(!notice.isEmpty());
    m_lista->clearSelection();
    m_lista->setRowCount(int(m_unconfirmed.size() + m_shown.size()));
    for (int row = 0; row < m_lista->rowCount(); ++row) {
        const bool unconfirmed = row < m_unconfirmed.size();
        const PrintedVoucher& v =
            unconfirmed ? m_unconfirmed[row].voucher : m_shown[row - m_unconfirmed.size()];
        const QStringList cells = {StrZero(v.number, 5) + QStringLiteral(" - ") +
                                       StrZero(v.Position(), 3) + u'/' + StrZero(v.series.count, 3),
                                   UpperCaseAccents(v.series.product.produto), v.series.station,
                                   v.series.when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                   unconfirmed ? QStringLiteral("NÃO CONFIRMADA") : QString()};
        for (int column = 0; column < cells.size(); ++column)
            m_lista->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    if (m_lista->rowCount() > 0)
        m_lista->selectRow(0);
    SelectionChanged();
}

// The selection model does not promise row order, so the rows are sorted. SelectionChanged needs
// the lowest one in front, and ChosenVouchers returns its vouchers in table order.
QVector<int> TFrmReimprimir::SelectedRows() const
{
    QVector<int> rows;
    for (const QModelIndex& index : m_lista->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFrmReimprimir::SelectionChanged()
{
    const QVector<int> rows = SelectedRows();
    // Unconfirmed rows come first, so the lowest selected row shows whether the selection holds
    // one. With 2 unconfirmed vouchers and rows 1 and 4 selected, both the reprint and the settle
    // button are disabled.
    const bool unconfirmed = !rows.isEmpty() && rows.front() < m_unconfirmed.size();
    // A voucher that may not be on paper has no second copy; it is settled one at a time.
    m_btnReimprimir->setEnabled(!rows.isEmpty() && !unconfirmed);
    m_btnConferir->setEnabled(rows.size() == 1 && unconfirmed);
    m_btnConferir->setVisible(!m_unconfirmed.isEmpty());
}

QVector<PrintedVoucher> TFrmReimprimir::ChosenVouchers() const
{
    QVector<PrintedVoucher> chosen;
    for (const int row : SelectedRows())
        if (row >= m_unconfirmed.size())
            chosen << m_shown[row - m_unconfirmed.size()];
    return chosen;
}

// Gives a default-constructed value unless exactly one row is selected and it is an unconfirmed
// one.
UnconfirmedVoucher TFrmReimprimir::ChosenUnconfirmed() const
{
    const QVector<int> rows = SelectedRows();
    if (rows.size() != 1 || rows.front() >= m_unconfirmed.size())
        return UnconfirmedVoucher();
    return m_unconfirmed[rows.front()];
}

// Needs at least one period, since index -1 is raised to 0. The reference points into m_periods
// and is valid only while the dialog exists.
const CashierPeriod& TFrmReimprimir::ChosenPeriod() const
{
    return m_periods[qMax(m_cbxPeriodo->currentIndex(), 0)];
}
