#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TRealEdit;

// The quantity dialog: shows the product and asks how many vouchers to print.
// exec() gives 1 (OK) for "Imprimir" and 2 (Cancel) for "Cancelar" or the close box;
// Escape does nothing. Its controls are made on first use: the program starts with the
// dialog hidden.
class TFrmImprimir : public QDialog
{
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TFrmImprimir(QWidget* parent = nullptr);

    // Shows the product and the quantity 1, as the dialog opens for an issue.
    void SetProduct(const QString& description, double price);
    // The quantity confirmed, its fraction cut off toward zero; raises for a number that is
    // no 32-bit quantity.
    qint32 Quantity() const;

    QLineEdit* EditDescricao() const { return Built().m_editDescricao; }
    TRealEdit* EditValor() const { return Built().m_editValor; }
    TRealEdit* EditQtde() const { return Built().m_editQtde; }
    QPushButton* BtnImprimir() const { return Built().m_btnImprimir; }
    QPushButton* BtnCancelar() const { return Built().m_btnCancelar; }

    void reject() override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The dialog with its controls, made now when they were not yet.
    const TFrmImprimir& Built() const;
    void Build();
    bool FormKeyDown(QKeyEvent* event);

    QLineEdit* m_editDescricao = nullptr;
    TRealEdit* m_editValor = nullptr;
    TRealEdit* m_editQtde = nullptr;
    QPushButton* m_btnImprimir = nullptr;
    QPushButton* m_btnCancelar = nullptr;
};
