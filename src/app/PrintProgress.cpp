#include "app/PrintProgress.h"

#include "app/WindowParts.h"
#include "common/AppError.h"
#include "print/TPrintInterrupted.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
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
        } catch (const AppError&) {
            run.error = std::current_exception();
            break;
        } catch (const std::exception& other) {
            // Whatever else stopped the print (memory, the toolkit), the voucher under way may
            // be on paper: it stops as an interrupted print does, its numbers accounted for.
            run.error = std::make_exception_ptr(
                TPrintInterrupted(QStringLiteral("Erro inesperado durante a impressão: %1")
                                      .arg(QString::fromLocal8Bit(other.what()))));
            break;
        } catch (...) {
            run.error = std::make_exception_ptr(
                TPrintInterrupted(QStringLiteral("Erro inesperado durante a impressão")));
            break;
        }
        ++run.printed;
    }
    return run;
}

} // namespace

QString PrintWork::SubjectAt(int position) const
{
    if (subjects.isEmpty())
        return QString();
    return subjects.value(position - 1, subjects.constLast());
}

VoucherRun RunVouchersHere(int count, const std::function<void(int position)>& printOne)
{
    return RunVouchers(
        count, printOne, [] { return false; }, [](int) {});
}

TFrmProgresso::TFrmProgresso(int count, QWidget* parent, const PrintWork& work)
    : QDialog(parent), m_count(count), m_work(work)
{
    setObjectName(QStringLiteral("FrmProgresso"));
    setWindowTitle(work.title);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // The window takes the size its contents need, so nothing is cut off below them.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    m_lblProduto = new QLabel(this);
    m_lblProduto->setObjectName(QStringLiteral("LblProduto"));
    m_lblProduto->setAlignment(Qt::AlignCenter);
    m_lblProduto->setMinimumWidth(260);
    QFont bold = m_lblProduto->font();
    bold.setBold(true);
    m_lblProduto->setFont(bold);
    layout->addWidget(m_lblProduto);
    m_lblFicha = new QLabel(this);
    m_lblFicha->setObjectName(QStringLiteral("LblFicha"));
    m_lblFicha->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lblFicha);
    m_btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_btnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    // No default button: an Enter typed for the window before this one would stop the prints.
    m_btnCancelar->setAutoDefault(false);
    m_btnCancelar->setDefault(false);
    m_btnCancelar->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_btnCancelar, 0, Qt::AlignCenter);
    // A single document cannot stop halfway.
    m_btnCancelar->setVisible(count > 1);
    // The window holds the focus itself until Tab moves it to the button.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
    connect(m_btnCancelar, &QPushButton::clicked, this, &TFrmProgresso::reject);
    SetPosition(1);
}

void TFrmProgresso::SetPosition(int position)
{
    if (m_stop)
        return;
    m_lblProduto->setText(m_work.SubjectAt(position));
    m_lblProduto->setVisible(!m_lblProduto->text().isEmpty());
    m_lblFicha->setText(
        m_work.part.isEmpty() || m_count <= 0
            ? QStringLiteral("Enviando à impressora…")
            : QStringLiteral("%1 %2 de %3").arg(m_work.part).arg(position).arg(m_count));
}

void TFrmProgresso::Finish()
{
    m_finished = true;
    accept();
}

void TFrmProgresso::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_btnCancelar->hasFocus() && m_btnCancelar->isEnabled())
            m_btnCancelar->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TFrmProgresso::reject()
{
    // A voucher half sent is worse than one more on paper: the one under way completes.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    if (m_count <= 1)
        return;
    m_stop = true;
    m_btnCancelar->setEnabled(false);
    m_lblFicha->setText(QStringLiteral("Cancelando após a impressão em andamento…"));
}

VoucherRun RunVouchersWithProgress(QWidget* parent, int count,
                                   const std::function<void(int position)>& printOne,
                                   const PrintWork& work)
{
    TFrmProgresso window(count, parent, work);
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

VoucherRunner RunnerFor(const TPrnDialogoResult& destination, QWidget* parent,
                        const PrintWork& work)
{
    // FILE.TXT and a print job take the bytes at once and may open a window of their own.
    if (destination.Destination() != TPrnDialogoResult::Kind::Port)
        return VoucherRunner(RunVouchersHere);
    return [parent, work](int count, const std::function<void(int)>& printOne) {
        return RunVouchersWithProgress(parent, count, printOne, work);
    };
}

int RunOrRaise(const VoucherRunner& runner, int count,
               const std::function<void(int position)>& printOne)
{
    const VoucherRun run = runner(count, printOne);
    if (run.error)
        std::rethrow_exception(run.error);
    return run.printed;
}
