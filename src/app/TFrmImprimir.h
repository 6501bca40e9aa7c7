#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TRealEdit;

// The quantity dialog: shows the product and asks how many vouchers to print.
// exec() gives 1 (OK) for "Imprimir" and 2 (Cancel) for "Cancelar" or the close box;
// Escape does nothing.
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

    QLineEdit* EditDescricao() const { return m_editDescricao; }
    TRealEdit* EditValor() const { return m_editValor; }
    TRealEdit* EditQtde() const { return m_editQtde; }
    QPushButton* BtnImprimir() const { return m_btnImprimir; }
    QPushButton* BtnCancelar() const { return m_btnCancelar; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool FormKeyDown(QKeyEvent* event);

    QLineEdit* m_editDescricao;
    TRealEdit* m_editValor;
    TRealEdit* m_editQtde;
    QPushButton* m_btnImprimir;
    QPushButton* m_btnCancelar;
};
