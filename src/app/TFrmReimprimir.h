#pragma once

#include "dataset/CashierPeriod.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The vouchers a reprint list shows: this station's newest first, then, with allStations,
// the other stations' newest first.
QVector<PrintedVoucher> ReprintChoices(const QVector<PrintedVoucher>& printed,
                                       const QString& station, bool allStations);

// A period as the list of periods names it: "Caixa aberto: De …" for the open one, "Nº 0007:
// De …" for a closed one with its close's number.
QString ReprintPeriodName(const CashierPeriod& period);

// What the window says of the period's journal lines that are in no total, as its report does:
// those cut short by a crash ("GRAVAÇÃO INTERROMPIDA") and those not as a station wrote them
// ("ATENÇÃO: MOVIMENTO ALTERADO"), each with its line; empty when there are none.
QString ReprintJournalNotice(const CashierPeriod& period);

// The unconfirmed vouchers a list shows, in the same order.
QVector<UnconfirmedVoucher> UnconfirmedChoices(const QVector<UnconfirmedVoucher>& unconfirmed,
                                               const QString& station, bool allStations);

// "Reimprimir Fichas": the vouchers printed in a period, newest first, with number,
// product, station and time. The period open now comes first; the closed ones follow, so
// that any voucher and any period's report can be printed again. Above the open period's
// vouchers stand those its printers did not confirm, marked "NÃO CONFIRMADA": one of them
// is settled with "Conferir Ficha", never printed as a second copy. exec() gives Accepted
// with what was chosen.
class TFrmReimprimir : public QDialog
{
    Q_OBJECT
public:
    enum class Choice
    {
        Vouchers, // second copies of the chosen vouchers
        Report,   // the chosen period's report
        Settle,   // the chosen unconfirmed voucher, to be asked about
    };

    // periods: the open one first, then the closed ones, newest first.
    TFrmReimprimir(const QVector<CashierPeriod>& periods, const QString& station,
                   QWidget* parent = nullptr);

    Choice Chosen() const { return m_choice; }
    QVector<PrintedVoucher> ChosenVouchers() const;
    const CashierPeriod& ChosenPeriod() const;
    UnconfirmedVoucher ChosenUnconfirmed() const;

    QComboBox* CbxPeriodo() const { return m_cbxPeriodo; }
    QLabel* LblMovimento() const { return m_lblMovimento; }
    QTableWidget* Lista() const { return m_lista; }
    QCheckBox* ChkTodas() const { return m_chkTodas; }
    QPushButton* BtnReimprimir() const { return m_btnReimprimir; }
    QPushButton* BtnRelatorio() const { return m_btnRelatorio; }
    QPushButton* BtnConferir() const { return m_btnConferir; }

private:
    void Fill();
    // Widens the columns to their titles and cells; the smallest 587 × 366 or, wider, the room
    // every column needs, within the screen.
    QSize FirstSize();
    // The chosen rows, in order.
    QVector<int> SelectedRows() const;
    void SelectionChanged();

    QVector<CashierPeriod> m_periods;
    QString m_station;
    QVector<UnconfirmedVoucher> m_unconfirmed; // the first rows
    QVector<PrintedVoucher> m_shown;           // the rows after them
    Choice m_choice = Choice::Vouchers;
    QComboBox* m_cbxPeriodo = nullptr;
    QLabel* m_lblMovimento = nullptr;
    QTableWidget* m_lista = nullptr;
    QCheckBox* m_chkTodas = nullptr;
    QPushButton* m_btnReimprimir = nullptr;
    QPushButton* m_btnRelatorio = nullptr;
    QPushButton* m_btnConferir = nullptr;
};
