#pragma once

#include "dataset/VoucherHandIn.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Baixa de Fichas", the counter's window: a scanner types a voucher's code and Enter into
// the large field (or a person types it), and the answer shows in large letters, green for a
// voucher to serve and red for a refusal, which also sounds the bell. The field clears and
// keeps the focus for the next voucher.
class TFrmBaixa : public QDialog
{
    Q_OBJECT
public:
    // station names the counter in the journal; printReport prints the counter's report.
    TFrmBaixa(VoucherHandIn& handIn, QString station, std::function<void()> printReport,
              QWidget* parent = nullptr);

    // Takes the field's code, as Enter does.
    void EditCodigoReturn();

    QLineEdit* EditCodigo() const { return m_editCodigo; }
    QLabel* LblResposta() const { return m_lblResposta; }
    QLabel* LblDetalhe() const { return m_lblDetalhe; }
    QCheckBox* ChkCodigoFicha() const { return m_chkCodigoFicha; }
    QPushButton* BtnRelatorio() const { return m_btnRelatorio; }

private:
    void Show(const HandInAnswer& answer);
    void ShowError(const QString& message);
    void Paint(const QString& title, const QString& detail, bool good);

    VoucherHandIn& m_handIn;
    QString m_station;
    std::function<void()> m_printReport;
    QLineEdit* m_editCodigo = nullptr;
    QLabel* m_lblResposta = nullptr;
    QLabel* m_lblDetalhe = nullptr;
    QCheckBox* m_chkCodigoFicha = nullptr;
    QPushButton* m_btnRelatorio = nullptr;
};
