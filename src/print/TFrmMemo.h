#pragma once

#include "print/TPrnDialogoResult.h"

#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TMemoModel;

// The viewer's print callback; the document points it at its own Print.
using TDoPrint = std::function<void(const TPrnDialogoResult& PrnConfig)>;

// Shows a document's lines, lets the operator edit them and prints them. Closing only
// hides it, so the document can show it again with the same lines.
class TFrmMemo : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmMemo(TMemoModel& model, QWidget* parent = nullptr);

    TDoPrint Print() const { return FDoPrint; }
    void SetPrint(TDoPrint value) { FDoPrint = std::move(value); }
    QString Arquivo() const;
    void SetArquivo(const QString& value);
    // The destination of the latest print started from the window.
    const TPrnDialogoResult& SavedPrnConfig() const { return FSavPrnConfig; }

    void ImprimirDireto();
    // Shows the document's caption, status text and lines and waits until it is closed.
    int ShowModal();

    // Where an error of the print buttons is shown; the viewer stays open. The program
    // points it at its error box; without one a plain message box shows the error.
    using TErrorHandler = std::function<void(QWidget* window, const QString& message)>;
    static void SetErrorHandler(TErrorHandler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BtnCfgImprimirClick();
    void BtnImprimirClick();
    void BtnFecharClick();
    // Runs a button's handler; its error is shown, not left to Qt's event handling.
    void Run(const std::function<void()>& handler);
    void ShowModel();
    void EditorChanged();

    TMemoModel& FModel;
    QPlainTextEdit* SynMemo1;
    QPushButton* BtnCfgImprimir;
    QPushButton* BtnImprimir;
    QPushButton* BtnFechar;
    QStatusBar* StatusBar1;

    TPrnDialogoResult FSavPrnConfig;
    TDoPrint FDoPrint;
};
