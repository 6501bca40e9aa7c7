#pragma once

#include "print/TMemoViewer.h"
#include "print/TPrnDialogoResult.h"

#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class TMemoModel;

// Shows a document's lines, lets the operator edit them and prints them. Closing only
// hides it, so the document can show it again with the same lines. Every document's viewer
// is one of these in a program that links the window library.
class TFrmMemo : public QDialog, public TMemoViewer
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

    void ImprimirDireto() override;
    int ShowModal() override;
    TFrmMemo& Form() override { return *this; }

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
