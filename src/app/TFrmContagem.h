#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TRealEdit;

// "Contar a Gaveta": the cash counted in this station's drawer ("Dinheiro contado", with the
// focus). A blind count: nothing in it tells what the drawer should hold. Enter gives
// Accepted with an amount (0,00 for an empty drawer); Escape ("Cancelar") leaves with none.
class TFrmContagem : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmContagem(QWidget* parent = nullptr);

    // In ten-thousandths; meaningful once exec() gave Accepted.
    qint64 Counted() const { return m_counted; }

    TRealEdit* EditContado() const { return m_editContado; }
    QLabel* LblAviso() const { return m_lblAviso; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Confirm();

    qint64 m_counted = 0;
    TRealEdit* m_editContado = nullptr;
    QLabel* m_lblAviso = nullptr;
};
