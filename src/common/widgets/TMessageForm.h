#pragma once

#include <QDialog>
#include <functional>

class QPushButton;

// The message dialog's window; MessDlgs.h builds and runs it.
class TMessageForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* owner = nullptr);
    ~TMessageForm() override;

    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int context) { FHelpContext = context; }

    QPushButton* DefaultButton() const { return FDefaultButton; }
    QPushButton* CancelButton() const { return FCancelButton; }
    void SetDefaultButton(QPushButton* button);
    void SetCancelButton(QPushButton* button);

    // A button that ends the dialog with result, or stays open for mrNone.
    void AddButton(QPushButton* button, int result);
    // For a question only a deliberate answer may close: no button is the default or has
    // the focus, so Enter does nothing until Tab reaches a button, and each button answers
    // to the first letter of its caption ("S" for "Sim").
    void AnswerOnlyDeliberately();

    void HelpButtonPressed(QObject* sender);

    // The help system that shows a numbered topic; nothing is shown without one.
    using THelpHandler = std::function<void(int helpContext)>;
    static void SetHelpHandler(THelpHandler handler);

protected:
    void PaintGradient(QObject* sender);
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void reject() override;

private:
    int FHelpContext = 0;
    bool FPaintGradient = false;
    QPushButton* FDefaultButton = nullptr;
    QPushButton* FCancelButton = nullptr;
    bool FLetterAnswers = false;
};
