#pragma once

#include "app/DeferredPage.h"
#include "payment/SaleItems.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class SaleItemsModel;

// Page "Venda": the sale in progress, built up from the product grid, with its total and
// the buttons that take its money or give it up. What the grid's Enter adds comes here;
// the payment is the window's.
class SalePage : public DeferredPage
{
    Q_OBJECT
public:
    explicit SalePage(QWidget* parent = nullptr);

    const SaleItems& Sale() const;
    // "Quantidade" units of the product at price (ten-thousandths) join the sale, on the
    // product's line when it has one, and "Quantidade" goes back to 1. Raises AppError for
    // what a sale cannot count; the sale and "Quantidade" stay as they were then.
    void AddProduct(qint32 productId, const QString& produto, qint64 price);
    // A key pressed while the product grid has the focus: a digit goes on "Quantidade", the
    // first after an addition in place of the 1. True when it was taken.
    bool TypedOnGrid(const QKeyEvent& key);
    // Removes the line current in the list, if any.
    void RemoveCurrentLine();
    // F8: after "Cancelar a venda?" ("Não" preselected), empties the sale.
    void CancelSale();
    // After a sale that was recorded.
    void Clear();

    QSpinBox* EditQuantidade() const { return Built().m_editQuantidade; }
    QTableView* GidItens() const { return Built().m_gidItens; }
    QLabel* LblTotal() const { return Built().m_lblTotal; }
    QPushButton* BtnReceber() const { return Built().m_btnReceber; }
    QPushButton* BtnCancelarVenda() const { return Built().m_btnCancelarVenda; }

    // The most "Quantidade" takes: more vouchers than a counter of five digits shows.
    static constexpr int MaxQuantidade = 99999;

signals:
    // "Receber (F5)" was pressed with at least one item in the sale.
    void receiveRequested();
    // "Cancelar Venda (F8)" was pressed with at least one item in the sale.
    void cancelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const SalePage& Built() const;
    void Fill();
    void ShowTotal(qint64 total);
    void ResetQuantidade();

    SaleItemsModel* m_model = nullptr;
    // The next digit typed on the grid starts "Quantidade" anew.
    bool m_quantidadeFresh = true;
    QSpinBox* m_editQuantidade = nullptr;
    QTableView* m_gidItens = nullptr;
    QLabel* m_lblTotal = nullptr;
    QPushButton* m_btnReceber = nullptr;
    QPushButton* m_btnCancelarVenda = nullptr;
};
