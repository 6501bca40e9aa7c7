#pragma once

#include <QDialog>
#include <atomic>
#include <exception>
#include <functional>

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

// Runs printOne(position) for the positions 1 to count in order, here and now, until one
// raises.
VoucherRun RunVouchersHere(int count, const std::function<void(int position)>& printOne);

// "Imprimindo Fichas": shows which voucher of an issue is printing, with "Cancelar", which
// stops the issue after the voucher under way. Closing the window asks the same.
class TFrmProgresso : public QDialog
{
    Q_OBJECT
public:
    TFrmProgresso(int count, QWidget* parent = nullptr);

    // "Ficha 2 de 3"
    void SetPosition(int position);
    // Lets the window close: the prints have ended.
    void Finish();
    bool StopAsked() const { return m_stop; }

    QLabel* LblFicha() const { return m_lblFicha; }
    QPushButton* BtnCancelar() const { return m_btnCancelar; }

    void reject() override;

private:
    int m_count;
    std::atomic<bool> m_stop{false};
    bool m_finished = false;
    QLabel* m_lblFicha = nullptr;
    QPushButton* m_btnCancelar = nullptr;
};

// Runs the prints as RunVouchersHere does, but on a thread of their own while the window
// "Imprimindo Fichas" shows their progress: the program's windows keep answering and
// repainting, and nothing else can start meanwhile. "Cancelar" stops before the next voucher.
VoucherRun RunVouchersWithProgress(QWidget* parent, int count,
                                   const std::function<void(int position)>& printOne);
