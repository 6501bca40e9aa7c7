#include "app/PrintProgress.h"

#include "app/WindowParts.h"

#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace {

// Prints the positions in order until one raises or, from the second on, stop says so;
// before each, shown tells which.
VoucherRun RunVouchers(int count, const std::function<void(int position)>& printOne,
                       const std::function<bool()>& stop,
                       const std::function<void(int position)>& shown)
{
    VoucherRun run;
    for (int position = 1; position <= count; ++position) {
        if (position > 1 && stop()) {
            run.cancelled = true;
            break;
        }
        shown(position);
        try {
            printOne(position);
        } catch (...) {
            run.error = std::current_exception();
            break;
        }
        ++run.printed;
    }
    return run;
}

} // namespace

VoucherRun RunVouchersHere(int count, const std::function<void(int position)>& printOne)
{
    return RunVouchers(
        count, printOne, [] { return false; }, [](int) {});
}

TFrmProgresso::TFrmProgresso(int count, QWidget* parent) : QDialog(parent), m_count(count)
{
    setObjectName(QStringLiteral("FrmProgresso"));
    setWindowTitle(QStringLiteral("Imprimindo Fichas"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(WindowFont());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_lblFicha = new QLabel(this);
    m_lblFicha->setObjectName(QStringLiteral("LblFicha"));
    m_lblFicha->setAlignment(Qt::AlignCenter);
    m_lblFicha->setMinimumWidth(220);
    layout->addWidget(m_lblFicha);
    m_btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_btnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    layout->addWidget(m_btnCancelar, 0, Qt::AlignCenter);
    connect(m_btnCancelar, &QPushButton::clicked, this, &TFrmProgresso::reject);
    SetPosition(1);
}

void TFrmProgresso::SetPosition(int position)
{
    if (!m_stop)
        m_lblFicha->setText(QStringLiteral("Ficha %1 de %2").arg(position).arg(m_count));
}

void TFrmProgresso::Finish()
{
    m_finished = true;
    accept();
}

void TFrmProgresso::reject()
{
    // A voucher half sent is worse than one more on paper: the one under way completes.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    m_stop = true;
    m_btnCancelar->setEnabled(false);
    m_lblFicha->setText(QStringLiteral("Cancelando após a ficha em impressão…"));
}

VoucherRun RunVouchersWithProgress(QWidget* parent, int count,
                                   const std::function<void(int position)>& printOne)
{
    TFrmProgresso window(count, parent);
    VoucherRun run;
    // The window opens on "Ficha 1 de 3": a Cancelar seen there lets that one print.
    std::unique_ptr<QThread> printing(QThread::create([&] {
        run = RunVouchers(
            count, printOne, [&window] { return window.StopAsked(); },
            [&window](int position) {
                QMetaObject::invokeMethod(
                    &window, [&window, position] { window.SetPosition(position); },
                    Qt::QueuedConnection);
            });
    }));
    QObject::connect(printing.get(), &QThread::finished, &window, &TFrmProgresso::Finish);
    printing->start();
    window.exec();
    printing->wait();
    return run;
}
