#pragma once

#include "print/TPrnDialogoResult.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>

class QKeyEvent;
class QLabel;
class QPushButton;

// What came of running the prints of an issue: how many completed, whether the operator
// stopped them, and the error that stopped them.
struct VoucherRun
{
    int printed = 0;
    bool cancelled = false;
    std::exception_ptr error;
};

// What the progress window says of a print: its title, what prints (the product, or the
// document), and what each of several prints is called ("Ficha 2 de 3"). A single document
// has no part.
struct PrintWork
{
    QString title = QStringLiteral("Imprimindo Fichas");
    // One for all the prints, or one for each.
    QStringList subjects;
    QString part = QStringLiteral("Ficha");

    QString SubjectAt(int position) const;
};

// How prints run: printOne(position) for the positions 1 to count, here or with a progress
// window.
using VoucherRunner =
    std::function<VoucherRun(int count, const std::function<void(int position)>& printOne)>;

// Where prints go, as chosen, and how they run there.
struct PrintRoute
{
    TPrnDialogoResult destination;
    VoucherRunner runner;
};

// Runs printOne(position) for the positions 1 to count in order, here and now, until one
// raises.
VoucherRun RunVouchersHere(int count, const std::function<void(int position)>& printOne);

// The progress window ("Imprimindo Fichas", "Imprimindo Relatório", ...): which print is under
// way and of what, with "Cancelar", which stops after the print under way. Closing the window
// or Escape asks the same; Enter and Space do only once Tab has put the focus on "Cancelar",
// so that a key meant for the window before it does not stop the prints.
class TFrmProgresso : public QDialog
{
    Q_OBJECT
public:
    TFrmProgresso(int count, QWidget* parent = nullptr, const PrintWork& work = {});

    // "Ficha 2 de 3", and what it is of.
    void SetPosition(int position);
    // Lets the window close: the prints have ended.
    void Finish();
    bool StopAsked() const { return m_stop; }

    QLabel* LblProduto() const { return m_lblProduto; }
    QLabel* LblFicha() const { return m_lblFicha; }
    QPushButton* BtnCancelar() const { return m_btnCancelar; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_count;
    PrintWork m_work;
    std::atomic<bool> m_stop{false};
    bool m_finished = false;
    QLabel* m_lblProduto = nullptr;
    QLabel* m_lblFicha = nullptr;
    QPushButton* m_btnCancelar = nullptr;
};

// Runs the prints as RunVouchersHere does, but on a thread of their own while the progress
// window shows them: the program's windows keep answering and repainting, and nothing else
// can start meanwhile. "Cancelar" stops before the next print.
VoucherRun RunVouchersWithProgress(QWidget* parent, int count,
                                   const std::function<void(int position)>& printOne,
                                   const PrintWork& work = {});

// The runner for prints to destination: a printer port takes seconds a print, so its prints
// run beside the progress window; a file or an installed printer takes the bytes at once, and
// may show a window of its own, so they run here.
VoucherRunner RunnerFor(const TPrnDialogoResult& destination, QWidget* parent,
                        const PrintWork& work);

// Runs the prints with runner and raises the error that stopped them; the number printed.
int RunOrRaise(const VoucherRunner& runner, int count,
               const std::function<void(int position)>& printOne);
