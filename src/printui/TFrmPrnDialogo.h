#pragma once

#include "print/PrnConfig.h"
#include "print/TPrnDialogoResult.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <exception>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;

// The operator chooses an installed printer or a port, and the copies, for the vouchers or for
// the reports (the first line of the information box says which). The choice on screen is
// saved every time the dialog closes, whichever way, as that destination's.
class TFrmPrnDialogo : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPrnDialogo(QWidget* parent = nullptr);

    TTipoImpressora PrinterType() const;
    QStringList GetPrinters() const;
    int GetPrinterIndex(const QString& Name) const;

    void SetConfirmCaption(const QString& caption);
    // Before it shows: which destination it opens on and saves.
    void SetPurpose(DestinationFor which) { FPurpose = which; }
    DestinationFor Purpose() const { return FPurpose; }
    int Copies() const;
    void SetCopies(int copies);
    QStringList PrinterEntries() const;
    int PrinterChoice() const;
    QString PrinterText() const;
    // Chooses an entry as the operator does, so the port list and the driver lines follow.
    void ChoosePrinter(int index);
    int PortChoice() const;
    QString PortText() const;
    // Chooses a port as the operator does, so that a port entry's lines follow.
    void ChoosePort(int index);
    bool PortListEnabled() const;
    QString DriverInfo() const;
    // Raises the error with which saving the choice failed as the dialog closed, if it did.
    void RaiseCloseError() const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void EditImpresorasChange();
    void FormClose();
    void FillPrinterList();
    // "Destino das fichas" or "Destino dos relatórios".
    QString PurposeLine() const;
    // The driver lines of an installed printer, or where a port entry's port goes.
    void ShowDriverInfo();
    void BtnPortasClick();
    // Names the saved installed printer that is no longer there.
    void ShowMissingPrinter();
    void SetPortListState();
    // Each port of the list with where it goes now.
    void FillPortTexts();
    QString DefaultPrinterName() const;

    QGroupBox* GroupBox1;
    QSpinBox* EditCopias;
    QLabel* Label1;
    QComboBox* EditPorta;
    QLabel* Label7;
    QPushButton* BtnPortas;
    QPushButton* BtnImprimir;
    QPushButton* BtnCancelar;
    QComboBox* EditImpresoras;
    QLabel* Label2;
    QPlainTextEdit* Memo1;
    QStatusBar* StatusBar1;

    DestinationFor FPurpose = DestinationFor::Vouchers;
    int FPrinterCount = 0;
    // The port saved at the last close, which a port entry chooses again.
    QString FSavedPort;
    std::exception_ptr FCloseError;
};
