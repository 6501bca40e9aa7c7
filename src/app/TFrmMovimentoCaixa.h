#pragma once

#include "journal/JournalKind.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TRealEdit;

// "Suprimento de Caixa" or "Sangria de Caixa": the amount put into or taken out of the
// drawer ("Valor", with the focus) and a note ("Observação"). Enter gives Accepted with an
// amount above zero that accepts takes (a withdrawal's question is asked there; a no keeps
// the window open); Escape ("Cancelar") leaves with nothing taken.
class TFrmMovimentoCaixa : public QDialog
{
    Q_OBJECT
public:
    // kind is Suprimento or Sangria; accepts(amount) is asked before the window closes.
    TFrmMovimentoCaixa(JournalKind kind, std::function<bool(qint64 amount)> accepts,
                       QWidget* parent = nullptr);

    // In ten-thousandths; meaningful once exec() gave Accepted.
    qint64 Amount() const { return m_amount; }
    QString Note() const;

    TRealEdit* EditValor() const { return m_editValor; }
    QLineEdit* EditObservacao() const { return m_editObservacao; }
    QLabel* LblAviso() const { return m_lblAviso; }
    QPushButton* BtnRegistrar() const { return m_btnRegistrar; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Confirm();

    std::function<bool(qint64)> m_accepts;
    qint64 m_amount = 0;
    TRealEdit* m_editValor = nullptr;
    QLineEdit* m_editObservacao = nullptr;
    QLabel* m_lblAviso = nullptr;
    QPushButton* m_btnRegistrar = nullptr;
};
