#pragma once

#include "app/CashierOperations.h"
#include "app/CompanySettings.h"
#include "app/DrawerOperations.h"
#include "app/VoucherIssue.h"
#include "app/VoucherSettlement.h"
#include "app/WindowPlace.h"
#include "dataset/ProductCatalogue.h"
#include "dataset/VoucherHandIn.h"

#include <QSize>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class DeferredPage;
class ProductTableModel;
class SaleCheckout;
class SalePage;
struct CashierPeriod;
class TFrmImprimir;
class TRealEdit;

// The main window: the catalogue page, the company page, the sale page and the product grid. It
// wires controls to the catalogue, voucher and settings operations and shows their errors.
class TFrmInicial : public QWidget
{
    Q_OBJECT
public:
    // frmImprimir is the application's one quantity dialog, reused for every issue.
    explicit TFrmInicial(TFrmImprimir& frmImprimir, QWidget* parent = nullptr);
    ~TFrmInicial() override;

    // Selects page "Cadastro" and opens the catalogue; raises the catalogue's error.
    void FormCreate();
    // Writes the catalogue when needed; raises the write error. Run at the end.
    void FormDestroy();

    void ClearFields();
    void LoadSettings();
    void SaveSettings();

    void BtnLimparClick();
    void EditDescricaoChange();
    void BtnGravarClick();
    void BtnExcluirClick();
    void GidProdutosDblClick();
    void GidProdutosKeyDown(int key, Qt::KeyboardModifiers shift);
    void ZerarosContadores1Click();
    void FecharoCaixa1Click();
    void ImprimirRelatorio1Click();
    void ReimprimirUltimaFicha1Click();
    void ReimprimirFichas1Click();
    void ImprimirPaginaTeste1Click();
    void BaixadeFichas1Click();
    // A float or a withdrawal (kind), its window, its record and its slip.
    void MoveCash(JournalKind kind);
    // The blind count of this station's drawer, its window and its record.
    void ContaraGaveta1Click();
    void AbriraGaveta1Click();
    // Ctrl+Delete on the grid: deletes the grid's current record after the grid's question.
    void DeleteFromGrid();
    void BtnGravarConfClick();
    // Asks what an issue of quantity vouchers of product needs (the question of a negative
    // quantity, then the destination), has the operation issue them and shows its outcome.
    void PrintVouchers(const ProductCatalogue::RowRef& product, qint32 quantity);
    // Shows the file as it is when another station changed it.
    void RefreshCatalogue();
    // F2: page "Venda", the grid ready for the next product.
    void ShowSalePage();
    // The grid's current product joins the sale on page "Venda".
    void AddCurrentToSale();
    // "Receber (F5)": takes the sale's money, has its vouchers issued and shows the outcome.
    void ReceberClick();

    qint32 TmpId() const { return m_tmpId; }
    ProductCatalogue& Catalogue() { return m_catalogue; }

    QTabWidget* PageControl() const { return m_pageControl; }
    QWidget* TabCadastro() const { return m_tabCadastro; }
    QWidget* TabEmpresa() const;
    SalePage* TabVenda() const { return m_tabVenda; }
    QLineEdit* EditDescricao() const { return m_editDescricao; }
    QLabel* LblDica() const { return m_lblDica; }
    TRealEdit* EditValor() const { return m_editValor; }
    QPushButton* BtnLimpar() const { return m_btnLimpar; }
    QPushButton* BtnGravar() const { return m_btnGravar; }
    QPushButton* BtnExcluir() const { return m_btnExcluir; }
    QLineEdit* EditEmpresa() const { return Empresa().m_editEmpresa; }
    QComboBox* CbxColunas() const { return Empresa().m_cbxColunas; }
    QCheckBox* ChkImprPreco() const { return Empresa().m_chkImprPreco; }
    QLineEdit* EditChavePix() const { return Empresa().m_editChavePix; }
    QLineEdit* EditRecebedorPix() const { return Empresa().m_editRecebedorPix; }
    QLineEdit* EditCidadePix() const { return Empresa().m_editCidadePix; }
    QCheckBox* ChkComprovanteVenda() const { return Empresa().m_chkComprovanteVenda; }
    QCheckBox* ChkAbrirGaveta() const { return Empresa().m_chkAbrirGaveta; }
    QPushButton* BtnGravarConf() const { return Empresa().m_btnGravarConf; }
    QTableView* GidProdutos() const { return m_gidProdutos; }
    QMenu* PopupMenu() const { return m_popupMenu; }
    QTimer* RefreshTimer() const { return m_refreshTimer; }

    static constexpr int RefreshInterval = 2000; // milliseconds
    // The window's first size, also its smallest; the tabs' height, which stays.
    static constexpr QSize FirstSize{587, 366};
    static constexpr int PageHeight = 161;
    // The description column's width at the first size.
    static constexpr int DescriptionWidth = 260;
    // "Gravar" needs a description this long.
    static constexpr int MinimumDescription = 6;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildCadastroPage();
    void BuildEmpresaPage();
    void FillEmpresaPage();
    // The window with page "Empresa" made.
    const TFrmInicial& Empresa() const;
    void ShowSettings(const CompanySettings& settings);
    void BuildVendaPage();
    void BuildGrid();
    bool SaleShown() const;
    // A key on the grid while page "Venda" is shown; true when the sale took it.
    bool SaleKeyOnGrid(const QKeyEvent& key);
    void Run(const std::function<void()>& handler);
    // Runs a handler that may print or change the counters, unless one is under way: a key or
    // click that comes meanwhile (from a nested event loop) is dropped, never a second issue.
    void RunAlone(const std::function<void()>& handler);
    void ShowViewerWarning();
    void PrintHandInReport();
    // How vouchers print now: the company and price as the window shows them, no code.
    VoucherLook Look() const;
    // Asks the destination and prints the period's report to it; false when cancelled.
    bool PrintPeriodReport(const CashierPeriod& period, bool secondCopy = false);

    TFrmImprimir& m_frmImprimir;
    ProductCatalogue m_catalogue;
    // What prints and records, below the window; after the catalogue it works on.
    CashierOperations m_operations;
    std::unique_ptr<SaleCheckout> m_checkout;
    DrawerOperations m_drawer;
    ProductTableModel* m_model = nullptr;
    qint32 m_tmpId = 0;
    // Kept across openings of "Baixa de Fichas": what it read of the journal is not read again.
    std::unique_ptr<VoucherHandIn> m_handIn;
    bool m_shown = false;
    bool m_busy = false;
    QString m_refreshError;
    WindowPlace m_place;
    int m_descriptionExtra = 0; // the width the description column was given beyond its first
    QTimer* m_refreshTimer = nullptr;

    QTabWidget* m_pageControl = nullptr;
    QWidget* m_tabCadastro = nullptr;
    DeferredPage* m_tabEmpresa = nullptr;
    // Read at the first show; on page "Empresa" once it is made.
    std::optional<CompanySettings> m_settings;
    QLineEdit* m_editDescricao = nullptr;
    QLabel* m_lblDica = nullptr;
    TRealEdit* m_editValor = nullptr;
    QPushButton* m_btnLimpar = nullptr;
    QPushButton* m_btnGravar = nullptr;
    QPushButton* m_btnExcluir = nullptr;
    QLineEdit* m_editEmpresa = nullptr;
    QComboBox* m_cbxColunas = nullptr;
    QCheckBox* m_chkImprPreco = nullptr;
    QLineEdit* m_editChavePix = nullptr;
    QLineEdit* m_editRecebedorPix = nullptr;
    QLineEdit* m_editCidadePix = nullptr;
    QCheckBox* m_chkComprovanteVenda = nullptr;
    QCheckBox* m_chkAbrirGaveta = nullptr;
    SalePage* m_tabVenda = nullptr;
    QPushButton* m_btnGravarConf = nullptr;
    QTableView* m_gidProdutos = nullptr;
    QMenu* m_popupMenu = nullptr;
    QAction* m_reimprimir = nullptr;
};
