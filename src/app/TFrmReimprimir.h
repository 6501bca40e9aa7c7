#pragma once

#include "dataset/CashierPeriod.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;

// The vouchers a reprint list shows: this station's newest first, then, with allStations,
// the other stations' newest first.
QVector<JournalVoucher> ReprintChoices(const QVector<JournalVoucher>& printed,
                                       const QString& station, bool allStations);

// "Reimprimir Fichas": the vouchers printed in a period, newest first, with number,
// product, station and time. The period open now comes first; the closed ones follow, so
// that any voucher and any period's report can be printed again. exec() gives Accepted
// with what was chosen.
class TFrmReimprimir : public QDialog
{
    Q_OBJECT
public:
    enum class Choice
    {
        Vouchers, // second copies of the chosen vouchers
        Report,   // the chosen period's report
    };

    // periods: the open one first, then the closed ones, newest first.
    TFrmReimprimir(const QVector<CashierPeriod>& periods, const QString& station,
                   QWidget* parent = nullptr);

    Choice Chosen() const { return m_choice; }
    QVector<JournalVoucher> ChosenVouchers() const;
    const CashierPeriod& ChosenPeriod() const;

    QComboBox* CbxPeriodo() const { return m_cbxPeriodo; }
    QTableWidget* Lista() const { return m_lista; }
    QCheckBox* ChkTodas() const { return m_chkTodas; }
    QPushButton* BtnReimprimir() const { return m_btnReimprimir; }
    QPushButton* BtnRelatorio() const { return m_btnRelatorio; }

private:
    void Fill();

    QVector<CashierPeriod> m_periods;
    QString m_station;
    QVector<JournalVoucher> m_shown;
    Choice m_choice = Choice::Vouchers;
    QComboBox* m_cbxPeriodo = nullptr;
    QTableWidget* m_lista = nullptr;
    QCheckBox* m_chkTodas = nullptr;
    QPushButton* m_btnReimprimir = nullptr;
    QPushButton* m_btnRelatorio = nullptr;
};
