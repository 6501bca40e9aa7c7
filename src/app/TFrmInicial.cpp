#include "app/TFrmInicial.h"

#include "app/CashierDocuments.h"
#include "app/CompanySettings.h"
#include "app/Confirmations.h"
#include "app/DeferredPage.h"
#include "app/ErrorBox.h"
#include "app/ProductTableModel.h"
#include "app/SaleCheckout.h"
#include "app/SalePage.h"
#include "app/TFrmBaixa.h"
#include "app/TFrmContagem.h"
#include "app/TFrmImprimir.h"
#include "app/TFrmMovimentoCaixa.h"
#include "app/TFrmReimprimir.h"
#include "app/VoucherIssue.h"
#include "app/VoucherKeyRenewal.h"
#include "app/VoucherSettlement.h"
#include "app/WindowParts.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/TextUtils.h"
#include "common/widgets/TRealEdit.h"
#include "dataset/CashierPeriod.h"
#include "dataset/ProdutoText.h"
#include "payment/BrCode.h"
#include "print/PrnConfig.h"
#include "print/TClassPrinter.h"
#include "print/TMemoPrint.h"
#include "print/TPrintInterrupted.h"
#include "printui/PrnDialogo.h"
#include "printui/TFrmPortas.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <cmath>
#include <limits>

namespace {

// Whether the voucher is on paper, asked so that no hasty key answers it.
PaperAnswer AskPaper(const QString& question)
{
    const std::optional<bool> whole = AskYesNoDeliberately(question);
    return !whole ? PaperAnswer::Later : *whole ? PaperAnswer::Whole : PaperAnswer::NotOnPaper;
}

} // namespace

TFrmInicial::TFrmInicial(TFrmImprimir& frmImprimir, QWidget* parent)
    : QWidget(parent), m_frmImprimir(frmImprimir),
      m_operations(m_catalogue, AppPath(),
                   [this](const TPrnDialogoResult& destination, const PrintWork& work) {
                       return RunnerFor(destination, this, work);
                   }),
      m_drawer(m_catalogue, m_operations, AppPath())
{
    setWindowTitle(QStringLiteral("Manutenção de Fichas - Versão: 1.00"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The first size is the smallest; the grid takes whatever the operator gives more.
    setMinimumSize(FirstSize);
    resize(FirstSize);
    setFont(WindowFont());
    // The ports window's test shows behind the progress window, as every print does.
    TFrmPortas::SetTestRunner(
        [](QWidget* parent, const QString& subject, const std::function<void()>& test) {
            PrintWork work;
            work.title = QStringLiteral("Imprimindo Página de Teste");
            work.subjects = QStringList{subject};
            work.part.clear();
            RunOrRaise(
                [parent, &work](int count, const std::function<void(int)>& printOne) {
                    return RunVouchersWithProgress(parent, count, printOne, work);
                },
                1, [&test](int) { test(); });
        });

    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_pageControl->setGeometry(0, 0, FirstSize.width(), PageHeight);
    // 100 pixels wide in all, border included.
    m_pageControl->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: 98px; padding-left: 0px; padding-right: 0px; }"));
    BuildCadastroPage();
    BuildEmpresaPage();
    BuildVendaPage();
    BuildGrid();

    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu"));
    QAction* zerar = m_popupMenu->addAction(QStringLiteral("Zerar os Contadores"));
    zerar->setObjectName(QStringLiteral("ZerarosContadores1"));
    connect(zerar, &QAction::triggered, this,
            [this] { RunAlone([this] { ZerarosContadores1Click(); }); });
    QAction* fechar = m_popupMenu->addAction(QStringLiteral("Fechar o Caixa"));
    fechar->setObjectName(QStringLiteral("FecharoCaixa1"));
    connect(fechar, &QAction::triggered, this,
            [this] { RunAlone([this] { FecharoCaixa1Click(); }); });
    m_popupMenu->addSeparator();
    const struct
    {
        const char* name;
        QString text;
        void (TFrmInicial::*handler)();
    } items[] = {
        {"ImprimirRelatorio1", QStringLiteral("Imprimir Relatório"),
         &TFrmInicial::ImprimirRelatorio1Click},
        {"ReimprimirUltimaFicha1", QStringLiteral("Reimprimir Última Ficha"),
         &TFrmInicial::ReimprimirUltimaFicha1Click},
        {"ReimprimirFichas1", QStringLiteral("Reimprimir Fichas…"),
         &TFrmInicial::ReimprimirFichas1Click},
        {"ImprimirPaginaTeste1", QStringLiteral("Imprimir Página de Teste"),
         &TFrmInicial::ImprimirPaginaTeste1Click},
        {"BaixadeFichas1", QStringLiteral("Baixa de Fichas…"), &TFrmInicial::BaixadeFichas1Click},
    };
    for (const auto& item : items) {
        QAction* action = m_popupMenu->addAction(item.text);
        action->setObjectName(QLatin1String(item.name));
        connect(action, &QAction::triggered, this, [this, handler = item.handler] {
            RunAlone([this, handler] { (this->*handler)(); });
        });
        if (item.handler == &TFrmInicial::ReimprimirUltimaFicha1Click)
            m_reimprimir = action;
    }
    m_reimprimir->setEnabled(false);
    m_popupMenu->addSeparator();
    const struct
    {
        const char* name;
        QString text;
        std::function<void()> handler;
    } drawer[] = {
        {"SuprimentodeCaixa1", QStringLiteral("Suprimento de Caixa…"),
         [this] { MoveCash(JournalKind::Suprimento); }},
        {"SangriadeCaixa1", QStringLiteral("Sangria de Caixa…"),
         [this] { MoveCash(JournalKind::Sangria); }},
        {"ContaraGaveta1", QStringLiteral("Contar a Gaveta…"), [this] { ContaraGaveta1Click(); }},
        {"AbriraGaveta1", QStringLiteral("Abrir a Gaveta"), [this] { AbriraGaveta1Click(); }},
    };
    for (const auto& item : drawer) {
        QAction* action = m_popupMenu->addAction(item.text);
        action->setObjectName(QLatin1String(item.name));
        connect(action, &QAction::triggered, this,
                [this, handler = item.handler] { RunAlone(handler); });
    }
    // The menu belongs to the whole window, the grid included; a scroll area reports the
    // point in its viewport's coordinates.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!m_busy)
            m_popupMenu->popup(mapToGlobal(at));
    });
    m_gidProdutos->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_gidProdutos, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!m_busy)
            m_popupMenu->popup(m_gidProdutos->viewport()->mapToGlobal(at));
    });

    // Other stations change the shared file; a network mount sends no change notices.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(RefreshInterval);
    connect(m_refreshTimer, &QTimer::timeout, this, &TFrmInicial::RefreshCatalogue);
    m_refreshTimer->start();
    // Said once the handler that made the change has ended.
    connect(
        &m_catalogue, &ProductCatalogue::warning, this,
        [this](const QString& message) { ShowErrorBox(message, this); }, Qt::QueuedConnection);

    m_place.Restore(*this, FirstSize);
}

TFrmInicial::~TFrmInicial()
{
    // The grid and its model are children, destroyed after the catalogue they show.
    m_gidProdutos->setModel(nullptr);
    // Deleting a child takes it off its parent's list, so the QWidget destructor does not delete
    // the model a second time. The view lets go of it first.
    delete m_model;
}

void TFrmInicial::BuildCadastroPage()
{
    // Created without a parent; addTab gives it to the tab widget, which owns it from then on.
    m_tabCadastro = new QWidget;
    m_tabCadastro->setObjectName(QStringLiteral("TabCadastro"));
    m_pageControl->addTab(m_tabCadastro, QStringLiteral("Cadastro"));

    QFrame* panel = MakePanel(m_tabCadastro, QStringLiteral("Panel1"), QRect(3, 12, 454, 118));
    MakeLabel(panel, QStringLiteral("Descrição do Produto"), QPoint(16, 8));
    m_editDescricao = new QLineEdit(panel);
    m_editDescricao->setObjectName(QStringLiteral("EditDescricao"));
    m_editDescricao->setGeometry(16, 24, 385, 21);
    MakeLabel(panel, QStringLiteral("Preço"), QPoint(16, 48));
    m_editValor = MakeRealEdit(panel, QStringLiteral("EditValor"), QRect(16, 64, 89, 21),
                               QStringLiteral("10.2"));
    // Why "Gravar" stays off, said where the eye already is.
    m_lblDica = MakeLabel(
        panel, QStringLiteral("Descrição: mínimo de %1 caracteres").arg(MinimumDescription),
        QPoint(120, 67));
    m_lblDica->setObjectName(QStringLiteral("LblDica"));
    m_lblDica->hide();

    m_btnLimpar = MakeButton(m_tabCadastro, QStringLiteral("BtnLimpar"), QStringLiteral("Limpar"),
                             QRect(463, 12, 110, 35), QStyle::SP_DialogResetButton);
    m_btnGravar = MakeButton(m_tabCadastro, QStringLiteral("BtnGravar"), QStringLiteral("Gravar"),
                             QRect(463, 55, 110, 35), QStyle::SP_DialogSaveButton);
    m_btnExcluir =
        MakeButton(m_tabCadastro, QStringLiteral("BtnExcluir"), QStringLiteral("Excluir"),
                   QRect(463, 95, 110, 35), QStyle::SP_TrashIcon);
    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(m_editDescricao, m_editValor);
    setTabOrder(m_editValor, m_btnLimpar);
    setTabOrder(m_btnLimpar, m_btnGravar);
    setTabOrder(m_btnGravar, m_btnExcluir);

    connect(m_btnLimpar, &QPushButton::clicked, this,
            [this] { Run([this] { BtnLimparClick(); }); });
    connect(m_btnGravar, &QPushButton::clicked, this,
            [this] { Run([this] { BtnGravarClick(); }); });
    connect(m_btnExcluir, &QPushButton::clicked, this,
            [this] { Run([this] { BtnExcluirClick(); }); });
    // The price is the last thing typed for a product: Enter there saves it, without
    // making "Gravar" the next stop of Tab.
    connect(m_editValor, &QLineEdit::returnPressed, this, [this] {
        if (m_btnGravar->isEnabled())
            m_btnGravar->click();
    });
    // textChanged fires only on a real change, so setting the same text leaves the button.
    connect(m_editDescricao, &QLineEdit::textChanged, this,
            [this] { Run([this] { EditDescricaoChange(); }); });
}

void TFrmInicial::BuildEmpresaPage()
{
    m_tabEmpresa = new DeferredPage([this] { FillEmpresaPage(); });
    m_tabEmpresa->setObjectName(QStringLiteral("TabEmpresa"));
    m_pageControl->addTab(m_tabEmpresa, QStringLiteral("Empresa"));
}

void TFrmInicial::FillEmpresaPage()
{
    // The company, its printing and the sale's choices on the left, the PIX account on the
    // right; the buttons beside them, a little wider than other pages' for the key's.
    QFrame* panel = MakePanel(m_tabEmpresa, QStringLiteral("Panel2"), QRect(3, 12, 424, 118));
    MakeLabel(panel, QStringLiteral("Nome da Empresa"), QPoint(10, 3));
    m_editEmpresa = new QLineEdit(panel);
    m_editEmpresa->setObjectName(QStringLiteral("EditEmpresa"));
    m_editEmpresa->setGeometry(10, 17, 264, 21);
    MakeLabel(panel, QStringLiteral("Nº Colunas da Impressora"), QPoint(10, 41));
    m_cbxColunas = new QComboBox(panel);
    m_cbxColunas->setObjectName(QStringLiteral("CbxColunas"));
    m_cbxColunas->setGeometry(10, 55, 110, 22);
    m_cbxColunas->addItems({QStringLiteral("40 Colunas"), QStringLiteral("48 Colunas")});
    // Wide enough for their texts when the window's font is replaced by a wider one.
    const auto makeCheck = [panel](const QString& name, const QString& text, QPoint at) {
        auto* check = new QCheckBox(text, panel);
        check->setObjectName(name);
        check->move(at);
        check->adjustSize();
        return check;
    };
    m_chkImprPreco = makeCheck(QStringLiteral("ChkImprPreco"), QStringLiteral("Imprimir o Preço"),
                               QPoint(130, 57));
    const auto makeEdit = [panel](const QString& name, const QRect& geometry, int maxLength) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(name);
        edit->setGeometry(geometry);
        edit->setMaxLength(maxLength);
        return edit;
    };
    MakeLabel(panel, QStringLiteral("Chave PIX"), QPoint(290, 3));
    m_editChavePix = makeEdit(QStringLiteral("EditChavePix"), QRect(290, 17, 126, 21), 100);
    // As long as the QR code carries them, so that what is seen is what the bank shows.
    MakeLabel(panel, QStringLiteral("Nome do recebedor"), QPoint(290, 41));
    m_editRecebedorPix =
        makeEdit(QStringLiteral("EditRecebedorPix"), QRect(290, 55, 126, 21), BrCode::NameWidth);
    MakeLabel(panel, QStringLiteral("Cidade"), QPoint(290, 79));
    m_editCidadePix =
        makeEdit(QStringLiteral("EditCidadePix"), QRect(290, 93, 126, 21), BrCode::CityWidth);
    m_chkComprovanteVenda =
        makeCheck(QStringLiteral("ChkComprovanteVenda"),
                  QStringLiteral("Imprimir comprovante da venda"), QPoint(10, 81));
    m_chkAbrirGaveta =
        makeCheck(QStringLiteral("ChkAbrirGaveta"),
                  QStringLiteral("Abrir a gaveta no pagamento em dinheiro"), QPoint(10, 97));
    m_btnGravarConf =
        MakeButton(m_tabEmpresa, QStringLiteral("BtnGravarConf"), QStringLiteral("Gravar"),
                   QRect(433, 12, 140, 35), QStyle::SP_DialogSaveButton);
    setTabOrder(m_editEmpresa, m_cbxColunas);
    setTabOrder(m_cbxColunas, m_chkImprPreco);
    setTabOrder(m_chkImprPreco, m_chkComprovanteVenda);
    setTabOrder(m_chkComprovanteVenda, m_chkAbrirGaveta);
    setTabOrder(m_chkAbrirGaveta, m_editChavePix);
    setTabOrder(m_editChavePix, m_editRecebedorPix);
    setTabOrder(m_editRecebedorPix, m_editCidadePix);
    setTabOrder(m_editCidadePix, m_btnGravarConf);
    connect(m_btnGravarConf, &QPushButton::clicked, this,
            [this] { Run([this] { BtnGravarConfClick(); }); });
    // Acts at once, not on "Gravar": apart from it, under a name of its own, after its
    // question.
    MakeLabel(m_tabEmpresa, QStringLiteral("Chave das fichas"), QPoint(433, 82));
    auto* newKey = new QPushButton(QStringLiteral("Gerar Nova Chave…"), m_tabEmpresa);
    newKey->setObjectName(QStringLiteral("BtnNovaChave"));
    newKey->setGeometry(433, 98, 140, 32);
    setTabOrder(m_btnGravarConf, newKey);
    connect(newKey, &QPushButton::clicked, this,
            [this] { RunAlone([this] { AskAndRenewVoucherKey(m_catalogue); }); });
    if (m_settings)
        ShowSettings(*m_settings);
}

const TFrmInicial& TFrmInicial::Empresa() const
{
    m_tabEmpresa->Build();
    return *this;
}

QWidget* TFrmInicial::TabEmpresa() const
{
    return m_tabEmpresa;
}

void TFrmInicial::BuildVendaPage()
{
    m_tabVenda = new SalePage;
    m_pageControl->addTab(m_tabVenda, QStringLiteral("Venda"));
    m_checkout = std::make_unique<SaleCheckout>(m_operations, this);
    connect(m_tabVenda, &SalePage::receiveRequested, this,
            [this] { RunAlone([this] { ReceberClick(); }); });
    connect(m_tabVenda, &SalePage::cancelRequested, this,
            [this] { RunAlone([this] { m_tabVenda->CancelSale(); }); });
    auto* venda = new QShortcut(QKeySequence(Qt::Key_F2), this);
    venda->setContext(Qt::WindowShortcut);
    connect(venda, &QShortcut::activated, this, [this] {
        if (!m_busy)
            ShowSalePage();
    });
}

void TFrmInicial::BuildGrid()
{
    m_gidProdutos = new QTableView(this);
    m_gidProdutos->setObjectName(QStringLiteral("GidProdutos"));
    m_gidProdutos->setGeometry(0, PageHeight, FirstSize.width(), FirstSize.height() - PageHeight);
    m_model = new ProductTableModel(m_catalogue.DataSet(), this);
    m_gidProdutos->setModel(m_model);
    m_gidProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gidProdutos->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gidProdutos->setSelectionMode(QAbstractItemView::SingleSelection);
    m_gidProdutos->setTabKeyNavigation(true);
    m_gidProdutos->setShowGrid(true);
    m_gidProdutos->horizontalHeader()->setSectionsClickable(true);
    m_gidProdutos->horizontalHeader()->setHighlightSections(true);
    m_gidProdutos->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_gidProdutos->verticalHeader()->setDefaultSectionSize(18);
    m_gidProdutos->verticalHeader()->setMinimumWidth(14);
    m_gidProdutos->setColumnWidth(0, 80);
    m_gidProdutos->setColumnWidth(1, DescriptionWidth);
    m_gidProdutos->setColumnWidth(2, 100);
    m_gidProdutos->setColumnWidth(3, 80);

    TProductDataSet& data = m_catalogue.DataSet();
    connect(m_gidProdutos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [&data](const QModelIndex& current) {
                if (current.isValid() && current.row() != data.RecNo())
                    data.SetRecNo(current.row());
            });
    connect(&data, &TProductDataSet::currentChanged, this, [this](int row) {
        const QModelIndex current = m_gidProdutos->currentIndex();
        if (row >= 0 && (!current.isValid() || current.row() != row))
            m_gidProdutos->setCurrentIndex(
                m_model->index(row, current.isValid() ? current.column() : 0));
    });
    m_gidProdutos->installEventFilter(this);
    m_gidProdutos->viewport()->installEventFilter(this);
    m_gidProdutos->horizontalHeader()->viewport()->installEventFilter(this);
    m_gidProdutos->verticalHeader()->viewport()->installEventFilter(this);
}

// Does not look at m_busy or set it. The page buttons come here directly; handlers that must not
// overlap go through RunAlone.
void TFrmInicial::Run(const std::function<void()>& handler)
{
    RunHandler(this, handler);
}

void TFrmInicial::RunAlone(const std::function<void()>& handler)
{
    if (m_busy)
        return;
    // The flag is put back when the scope ends, also when an exception leaves it, so a failed
    // handler can't lock the menu and the grid's keys for good.
    const QScopedValueRollback<bool> busy(m_busy, true);
    Run(handler);
}

bool TFrmInicial::eventFilter(QObject* watched, QEvent* event)
{
    const bool onGrid = watched == m_gidProdutos->viewport();
    const bool onTitles = watched == m_gidProdutos->horizontalHeader()->viewport() ||
                          watched == m_gidProdutos->verticalHeader()->viewport();
    if ((onGrid || onTitles) && event->type() == QEvent::MouseButtonDblClick) {
        // On a row, that row is the one loaded, even when the press that selects it
        // reached the grid as part of the double-click.
        QModelIndex at;
        if (onGrid) {
            at = m_gidProdutos->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (at.isValid())
                m_gidProdutos->setCurrentIndex(at);
        }
        if (!SaleShown())
            Run([this] { GidProdutosDblClick(); });
        else if (at.isValid())
            RunAlone([this] { AddCurrentToSale(); });
        return true;
    }
    if (watched == m_gidProdutos && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The dialogs and the prints of an issue run nested event loops; a key that reaches
        // the grid meanwhile starts nothing.
        if (m_busy)
            return true;
        if (key->key() == Qt::Key_Delete && key->modifiers().testFlag(Qt::ControlModifier)) {
            Run([this] { DeleteFromGrid(); });
            return true;
        }
        if (SaleShown()) {
            bool taken = false;
            RunAlone([this, key, &taken] { taken = SaleKeyOnGrid(*key); });
            if (taken)
                return true;
        }
        RunAlone([this, key] { GidProdutosKeyDown(key->key(), key->modifiers()); });
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmInicial::FormCreate()
{
    m_pageControl->setCurrentWidget(m_tabCadastro);
    // The name is joined on directly, so AppPath() has to end with a separator. This does not go
    // through Run, so an error reaches the caller.
    m_catalogue.Open(AppPath() + QStringLiteral("Produtos.xml"));
}

void TFrmInicial::FormDestroy()
{
    m_catalogue.Close();
    m_place.Save(*this);
}

void TFrmInicial::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The tabs keep their height and their fields their places; the grid takes the rest, and
    // its description column the width gained.
    m_pageControl->setGeometry(0, 0, width(), PageHeight);
    m_gidProdutos->setGeometry(0, PageHeight, width(), height() - PageHeight);
    // Only what the window gained beyond its first width, so that a column the operator
    // widened keeps what it was given.
    const int extra = qMax(0, width() - FirstSize.width());
    if (extra != m_descriptionExtra)
        m_gidProdutos->setColumnWidth(
            1, qMax(DescriptionWidth, m_gidProdutos->columnWidth(1) + extra - m_descriptionExtra));
    m_descriptionExtra = extra;
}

void TFrmInicial::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Set before the handler runs, so later show events skip it even if loading the settings
    // fails. Clearing on each show would wipe what the operator had typed when the window is
    // hidden and shown again.
    m_shown = true;
    Run([this] {
        ClearFields();
        LoadSettings();
    });
}

void TFrmInicial::keyPressEvent(QKeyEvent* event)
{
    if (!PressFocusedButton(this, event))
        QWidget::keyPressEvent(event);
}

void TFrmInicial::closeEvent(QCloseEvent* event)
{
    // Its money was not taken and no voucher printed: only the cashier gives it up.
    if (!m_tabVenda->Sale().IsEmpty() &&
        !ConfirmYesDefaultNo(QStringLiteral("Há uma venda em andamento, ainda não recebida. "
                                            "Sair do programa e perder a venda?"))) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFrmInicial::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; only the gain
    // refreshes, so the operator comes back to current data without waiting for the timer.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RefreshCatalogue();
}

// Does its own catching instead of going through Run, because it repeats every two seconds and has
// to keep quiet about a fault already shown.
void TFrmInicial::RefreshCatalogue()
{
    try {
        m_catalogue.Refresh();
        // A good read ends the fault. If ticks 1 to 3 fail with the same message, the box appears
        // once; if tick 4 succeeds and tick 5 fails that way again, it appears again.
        m_refreshError.clear();
    } catch (const AppError& error) {
        // Once per fault, not every time the timer looks again.
        if (error.message() == m_refreshError)
            return;
        // Stored before the box opens. The timer keeps ticking in the box's nested loop, and
        // closing the box activates this window and refreshes again; either would otherwise open
        // another box for the same fault.
        m_refreshError = error.message();
        ShowErrorBox(error.message(), this);
    }
}

// Returns the page to "no product loaded". m_tmpId and the catalogue's own note of the loaded
// product are reset together, so an emptied form does not still refer to a record.
void TFrmInicial::ClearFields()
{
    m_tmpId = 0;
    m_catalogue.ForgetLoaded();
    m_editValor->SetValue(0);
    m_editDescricao->setText(QString());
    m_editDescricao->setFocus(Qt::OtherFocusReason);
    // Needed although an emptied description also switches the button off: when the text was
    // already empty, textChanged does not fire.
    m_btnGravar->setEnabled(false);
    m_btnExcluir->setEnabled(false);
}

void TFrmInicial::BtnLimparClick()
{
    ClearFields();
}

// Also runs when a product is loaded or the fields are cleared, since both set the text. With 0
// characters the button and the hint are both off, with 5 only the hint shows, and with 6 only the
// button is on. Spaces count as characters.
void TFrmInicial::EditDescricaoChange()
{
    const qsizetype length = m_editDescricao->text().size();
    m_btnGravar->setEnabled(length >= MinimumDescription);
    m_lblDica->setVisible(length > 0 && length < MinimumDescription);
}

// An empty description or a price of zero ends the call without a message and leaves the fields
// alone. The fields are cleared only after SaveProduct has returned, so if it raises, the typed
// values are still there to try again.
void TFrmInicial::BtnGravarClick()
{
    const QString description = m_editDescricao->text();
    if (description.isEmpty())
        return;
    const double price = m_editValor->Value();
    if (price == 0)
        return;
    m_catalogue.SaveProduct(description, price, ClockNow().time());
    ClearFields();
}

// Loads the dataset's current record into the fields. Setting the text lets EditDescricaoChange
// decide on "Gravar", so a product whose stored description has fewer than 6 characters can't be
// saved until it is lengthened.
void TFrmInicial::GidProdutosDblClick()
{
    const ProductCatalogue::Product product = m_catalogue.LoadCurrent();
    m_tmpId = product.id;
    m_editValor->SetValue(product.price);
    m_editDescricao->setText(product.description);
    m_btnExcluir->setEnabled(true);
}

void TFrmInicial::LoadSettings()
{
    m_settings = LoadCompanySettings();
    if (m_tabEmpresa->IsBuilt())
        ShowSettings(*m_settings);
}

void TFrmInicial::ShowSettings(const CompanySettings& settings)
{
    m_editEmpresa->setText(settings.empresa);
    m_cbxColunas->setCurrentIndex(settings.columns48 ? 1 : 0);
    m_chkImprPreco->setChecked(settings.imprPreco);
    // Shown from their start: a long key is known by its beginning.
    for (const auto& [edit, text] : {std::pair{m_editChavePix, settings.chavePix},
                                     std::pair{m_editRecebedorPix, settings.recebedorPix},
                                     std::pair{m_editCidadePix, settings.cidadePix}}) {
        edit->setText(text);
        edit->setCursorPosition(0);
    }
    m_chkComprovanteVenda->setChecked(settings.comprovanteVenda);
    m_chkAbrirGaveta->setChecked(settings.abrirGaveta);
}

void TFrmInicial::SaveSettings()
{
    Empresa();
    SaveCompanySettings({m_editEmpresa->text(), m_cbxColunas->currentIndex() == 1,
                         m_chkImprPreco->isChecked(), m_editChavePix->text(),
                         m_editRecebedorPix->text(), m_editCidadePix->text(),
                         m_chkComprovanteVenda->isChecked(), m_chkAbrirGaveta->isChecked()});
}

void TFrmInicial::BtnGravarConfClick()
{
    // If this raises, the page is not changed, so the operator stays with the settings that were
    // not saved.
    SaveSettings();
    m_pageControl->setCurrentWidget(m_tabCadastro);
}

void TFrmInicial::GidProdutosKeyDown(int key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    TProductDataSet& data = m_catalogue.DataSet();
    // Vouchers are issued for a product; with none there is nothing to number.
    if (data.IsEmpty())
        return;
    // Taken before the dialog opens, because a refresh during exec() can move the rows.
    // PrintVouchers finds the product again through this reference.
    const ProductCatalogue::RowRef product = data.RefAt(data.RecNo());
    m_frmImprimir.SetProduct(data.AsString(ProductField::Produto),
                             data.AsFloat(ProductField::Preco));
    // Quantity() raises for a number outside 32 bits, which ends the call before PrintVouchers is
    // entered.
    if (m_frmImprimir.exec() == TFrmImprimir::mrOk)
        PrintVouchers(product, m_frmImprimir.Quantity());
}

void TFrmInicial::PrintVouchers(const ProductCatalogue::RowRef& product, qint32 quantity)
{
    // Lowering the counter gives numbers out again that may already be on paper: asked first,
    // so that "Não" ends it before anything else is asked.
    if (quantity < 0 && !ConfirmYesDefaultNo(LowerCounterQuestion(m_catalogue, product, quantity)))
        return;
    const std::optional<TPrnDialogoResult> destination =
        ChooseDestination(DestinationFor::Vouchers);
    const IssueReport report =
        m_operations.Issue({product, quantity, destination, Look()}, AskPaper);
    m_reimprimir->setEnabled(m_operations.LastVoucher().has_value());
    if (report.error)
        throw *report.error;
    if (!report.warning.isEmpty())
        ShowErrorBox(report.warning, this);
    ShowViewerWarning();
}

bool TFrmInicial::SaleShown() const
{
    return m_pageControl->currentWidget() == m_tabVenda;
}

void TFrmInicial::ShowSalePage()
{
    m_pageControl->setCurrentWidget(m_tabVenda);
    m_gidProdutos->setFocus(Qt::ShortcutFocusReason);
}

bool TFrmInicial::SaleKeyOnGrid(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        AddCurrentToSale();
        return true;
    }
    return m_tabVenda->TypedOnGrid(key);
}

void TFrmInicial::AddCurrentToSale()
{
    const TProductDataSet& data = m_catalogue.DataSet();
    if (data.IsEmpty())
        return;
    m_tabVenda->AddProduct(data.AsInteger(ProductField::Id), data.AsString(ProductField::Produto),
                           data.AsCurrency(ProductField::Preco));
}

void TFrmInicial::ReceberClick()
{
    std::optional<SaleReport> report;
    try {
        report = m_checkout->Receive(m_tabVenda->Sale(), Look(), AskPaper);
    } catch (const AppError& error) {
        throw AppError(error.message() +
                       QStringLiteral("\nA venda não foi registrada: ela continua na página "
                                      "\"Venda\", para receber de novo."));
    }
    m_reimprimir->setEnabled(m_operations.LastVoucher().has_value());
    if (!report)
        return;
    // Its money stays taken whatever its vouchers did; what is to issue again is said.
    if (report->number > 0)
        m_tabVenda->Clear();
    if (report->error)
        throw *report->error;
    if (!report->warning.isEmpty())
        ShowErrorBox(report->warning, this);
    ShowViewerWarning();
}

VoucherLook TFrmInicial::Look() const
{
    // The company typed on page "Empresa" prints whether it was saved or not.
    return {EditEmpresa()->text(), ChkImprPreco()->isChecked(), QByteArray()};
}

void TFrmInicial::BtnExcluirClick()
{
    // Works on the product loaded by a double-click, not on the grid's current row; the button
    // stays off until one has been loaded.
    if (ConfirmYes(QStringLiteral("Confirma a Exclusão do Registro?")))
        m_catalogue.DeleteLoaded();
}

void TFrmInicial::ZerarosContadores1Click()
{
    if (ConfirmYes(QStringLiteral("Deseja Realmente Zerar os Contadores de Todos os Produtos?")))
        m_catalogue.ResetCounters();
}

void TFrmInicial::DeleteFromGrid()
{
    if (m_catalogue.DataSet().IsEmpty())
        return;
    // The record asked about, even when another station's change moves the rows meanwhile.
    const ProductCatalogue::RowRef product =
        m_catalogue.DataSet().RefAt(m_catalogue.DataSet().RecNo());
    if (ConfirmDeleteRecord())
        m_catalogue.DeleteRecord(product);
}

bool TFrmInicial::PrintPeriodReport(const CashierPeriod& period, bool secondCopy)
{
    const std::optional<TPrnDialogoResult> destination = ChooseDestination(DestinationFor::Reports);
    if (!destination)
        return false;
    m_operations.PrintPeriodReport(period, EditEmpresa()->text(), *destination, secondCopy);
    ShowViewerWarning();
    return true;
}

void TFrmInicial::ImprimirRelatorio1Click()
{
    // Every station's vouchers since the last close, as the shared journal holds them.
    PrintPeriodReport(m_operations.OpenPeriod());
}

void TFrmInicial::FecharoCaixa1Click()
{
    // A close that could not be written would leave a report of a day still open.
    m_catalogue.RequireReadable();
    // Nothing on paper before the answer: a report left on the counter is no close.
    // After the close the vouchers left unconfirmed can no longer be settled.
    const CashierPeriod open = m_operations.OpenPeriod();
    const QString left = UnconfirmedLeftText(open.unconfirmed.size());
    if (!ConfirmYesDefaultNo(
            QStringLiteral("Confirma o Fechamento do Caixa? Os contadores de todos os produtos "
                           "serão zerados.") +
            (left.isEmpty() ? QString() : QStringLiteral("\n\n") + left)))
        return;
    // Lines left out of the totals are said before the close, never found after it. A line a
    // crash tore is not asked of here: the vouchers whose outcome it was are among those left
    // unconfirmed above, and the closing report names it.
    if (!ConfirmCloseOverUnreadable(open.altered))
        return;
    // Counted blind before the close, when this drawer's cash moved since its last count;
    // without a count the close goes on and its report says so.
    if (m_drawer.ThisDrawer().NeedsCount())
        ContaraGaveta1Click();
    // The close stands whatever the print does; the reprint window prints it again.
    if (const std::optional<CashierPeriod> closed = m_operations.Close())
        PrintPeriodReport(*closed);
}

void TFrmInicial::ReimprimirFichas1Click()
{
    TFrmReimprimir list(m_operations.RecentPeriods(), ComputerNameCapitalized().toUpper(), this);
    if (list.exec() != QDialog::Accepted)
        return;
    if (list.Chosen() == TFrmReimprimir::Choice::Report) {
        // A closed period's report has been printed at its close.
        PrintPeriodReport(list.ChosenPeriod(), list.ChosenPeriod().closed);
        return;
    }
    // A copy carries its first's code, and a voucher printed again its own.
    VoucherLook look = Look();
    look.codeKey = VoucherCodeKey(m_catalogue);
    if (list.Chosen() == TFrmReimprimir::Choice::Settle) {
        const UnconfirmedVoucher chosen = list.ChosenUnconfirmed();
        if (chosen.voucher.number <= 0)
            return;
        m_operations.Settle(chosen, look, AskPaper,
                            [] { return ChooseDestination(DestinationFor::Reports); });
        ShowViewerWarning();
        return;
    }
    const QVector<PrintedVoucher> chosen = list.ChosenVouchers();
    if (chosen.isEmpty())
        return;
    const std::optional<TPrnDialogoResult> destination = ChooseDestination(DestinationFor::Reports);
    if (!destination)
        return;
    m_operations.Reprint(chosen, look, *destination);
    ShowViewerWarning();
}

void TFrmInicial::ReimprimirUltimaFicha1Click()
{
    if (!m_operations.LastVoucher())
        return;
    const std::optional<TPrnDialogoResult> destination = ChooseDestination(DestinationFor::Reports);
    if (!destination)
        return;
    m_operations.ReprintLast(*destination);
    ShowViewerWarning();
}

void TFrmInicial::ImprimirPaginaTeste1Click()
{
    const std::optional<TPrnDialogoResult> destination = ChooseDestination(DestinationFor::Reports);
    if (!destination)
        return;
    m_operations.PrintTestPage(EditEmpresa()->text(), *destination);
    ShowViewerWarning();
}

void TFrmInicial::BaixadeFichas1Click()
{
    m_catalogue.RequireReadable();
    if (!m_handIn || m_handIn->CatalogueFile() != m_catalogue.FileName())
        m_handIn = std::make_unique<VoucherHandIn>(m_catalogue.FileName());
    // A key file that cannot check the vouchers on record keeps the window closed.
    m_handIn->Prepare(ClockNow());
    TFrmBaixa window(
        *m_handIn, ComputerNameCapitalized().toUpper(), [this] { PrintHandInReport(); }, this);
    window.exec();
}

void TFrmInicial::MoveCash(JournalKind kind)
{
    m_catalogue.RequireReadable();
    // Asked without the amount that should be there: it would tell a blind count.
    const auto accepts = [this, kind](qint64 amount) {
        return kind != JournalKind::Sangria || !m_drawer.Overdraws(amount) ||
               ConfirmYesDefaultNo(QStringLiteral(
                   "A sangria é maior que o dinheiro que deve estar na gaveta. Registrar a "
                   "sangria assim mesmo?"));
    };
    TFrmMovimentoCaixa window(kind, accepts, this);
    if (window.exec() != QDialog::Accepted)
        return;
    const JournalEvent line = m_drawer.Move(kind, window.Amount(), window.Note());
    const std::optional<TPrnDialogoResult> destination = ChooseDestination(DestinationFor::Reports);
    if (!destination)
        return;
    m_drawer.PrintSlip(line, EditEmpresa()->text(), *destination);
    ShowViewerWarning();
}

void TFrmInicial::ContaraGaveta1Click()
{
    m_catalogue.RequireReadable();
    TFrmContagem window(this);
    if (window.exec() == QDialog::Accepted)
        m_drawer.Count(window.Counted());
}

void TFrmInicial::AbriraGaveta1Click()
{
    m_catalogue.RequireReadable();
    m_drawer.OpenDrawer(LoadPrnConfig());
}

void TFrmInicial::PrintHandInReport()
{
    const std::optional<TPrnDialogoResult> destination = ChooseDestination(DestinationFor::Reports);
    if (!destination)
        return;
    m_operations.PrintHandInReport(EditEmpresa()->text(), *destination);
    ShowViewerWarning();
}

// Both warnings are fetched before the first box opens, and the viewer's is shown before the
// printer's. An empty one is skipped.
void TFrmInicial::ShowViewerWarning()
{
    // The print itself went well; only the look at FILE.TXT did not, or the paper runs low.
    for (const QString& warning :
         {TClassPrinter::TakeViewerWarning(), TClassPrinter::TakePrinterWarning()})
        if (!warning.isEmpty())
            ShowErrorBox(warning, this);
}
