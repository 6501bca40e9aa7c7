#include "app/PrintProgress.h"

#include "app/WindowParts.h"

#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

VoucherRun RunVouchersHere(int count, const std::function<void(int position)>& printOne)
{
    VoucherRun run;
    for (int position = 1; position <= count; ++position) {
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
    std::unique_ptr<QThread> printing(QThread::create([&] {
        // The window opens on "Ficha 1 de 3": a Cancelar seen there lets that one print.
        for (int position = 1; position <= count; ++position) {
            if (position > 1 && window.StopAsked()) {
                run.cancelled = true;
                break;
            }
            QMetaObject::invokeMethod(
                &window, [&window, position] { window.SetPosition(position); },
                Qt::QueuedConnection);
            try {
                printOne(position);
            } catch (...) {
                run.error = std::current_exception();
                break;
            }
            ++run.printed;
        }
    }));
    QObject::connect(printing.get(), &QThread::finished, &window, &TFrmProgresso::Finish);
    printing->start();
    window.exec();
    printing->wait();
    return run;
}
