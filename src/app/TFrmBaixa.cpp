#include "app/TFrmBaixa.h"

#include "app/ErrorBox.h"
#include "app/WindowParts.h"
#include "common/AppError.h"
#include "common/Clock.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The font comes in by value, so the window's own font is left unchanged.
QFont Larger(QFont font, int points, bool bold)
{
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}
} // namespace

TFrmBaixa::TFrmBaixa(VoucherHandIn& handIn, QString station, std::function<void()> printReport,
                     QWidget* parent)
    : QDialog(parent), m_handIn(handIn), m_station(std::move(station)),
      m_printReport(std::move(printReport))
{
    setObjectName(QStringLiteral("FrmBaixa"));
    setWindowTitle(QStringLiteral("Baixa de Fichas"));
    setFont(WindowFont());
    // Grows like the main window, from its first size as the smallest.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setMinimumSize(587, 366);
    resize(587, 366);
    auto* layout = new QVBoxLayout(this);

    auto* label = new QLabel(QStringLiteral("Código da ficha (leitor ou teclado e Enter):"), this);
    layout->addWidget(label);
    m_editCodigo = new QLineEdit(this);
    m_editCodigo->setObjectName(QStringLiteral("EditCodigo"));
    m_editCodigo->setFont(Larger(font(), 20, false));
    m_editCodigo->setMaxLength(64);
    label->setBuddy(m_editCodigo);
    layout->addWidget(m_editCodigo);

    m_lblResposta = new QLabel(this);
    m_lblResposta->setObjectName(QStringLiteral("LblResposta"));
    m_lblResposta->setFont(Larger(font(), 30, true));
    m_lblResposta->setAlignment(Qt::AlignCenter);
    m_lblResposta->setAutoFillBackground(true);
    m_lblResposta->setMinimumHeight(90);
    layout->addWidget(m_lblResposta, 1);
    m_lblDetalhe = new QLabel(this);
    m_lblDetalhe->setObjectName(QStringLiteral("LblDetalhe"));
    m_lblDetalhe->setFont(Larger(font(), 14, true));
    m_lblDetalhe->setAlignment(Qt::AlignCenter);
    m_lblDetalhe->setWordWrap(true);
    m_lblDetalhe->setMinimumHeight(60);
    layout->addWidget(m_lblDetalhe);

    auto* bottom = new QHBoxLayout;
    m_chkCodigoFicha = new QCheckBox(QStringLiteral("Código de barras nas fichas"), this);
    m_chkCodigoFicha->setObjectName(QStringLiteral("ChkCodigoFicha"));
    m_chkCodigoFicha->setChecked(ReadSetting(SettingsKeys::CodigoFicha));
    bottom->addWidget(m_chkCodigoFicha);
    bottom->addStretch(1);
    m_btnRelatorio = new QPushButton(QStringLiteral("Imprimir Relatório"), this);
    m_btnRelatorio->setObjectName(QStringLiteral("BtnRelatorio"));
    bottom->addWidget(m_btnRelatorio);
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("BtnFechar"));
    bottom->addWidget(close);
    layout->addLayout(bottom);
    // The scanner's Enter belongs to the field, never to a button.
    for (QPushButton* button : {m_btnRelatorio, close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(m_editCodigo, &QLineEdit::returnPressed, this, &TFrmBaixa::EditCodigoReturn);
    connect(m_chkCodigoFicha, &QCheckBox::toggled, this, [this](bool on) {
        RunHandler(this, [on] { WriteSetting(SettingsKeys::CodigoFicha, on); });
        m_editCodigo->setFocus();
    });
    connect(m_btnRelatorio, &QPushButton::clicked, this, [this] {
        if (m_printReport)
            RunHandler(this, m_printReport);
        m_editCodigo->setFocus();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Paint(QString(), QString(), true);
    m_editCodigo->setFocus();
}

void TFrmBaixa::EditCodigoReturn()
{
    // Trimmed, so stray blanks around a code do not matter and a field of blanks counts as empty.
    // An empty entry leaves the previous answer on show.
    const QString typed = m_editCodigo->text().trimmed();
    m_editCodigo->clear();
    m_editCodigo->setFocus();
    if (typed.isEmpty())
        return;
    try {
        // The time is read at the moment of the hand-in, not when the window opened.
        Show(m_handIn.HandIn(typed, ClockNow(), m_station));
    } catch (const AppError& error) {
        // Nothing was recorded: the voucher is taken again once the cause is mended.
        ShowError(error.message());
    }
}

void TFrmBaixa::Show(const HandInAnswer& answer)
{
    Paint(answer.Title(), answer.Detail(), answer.Accepted());
    // The bell lets the operator notice a refusal without watching the screen; ShowError rings it
    // too.
    if (!answer.Accepted())
        QApplication::beep();
}

void TFrmBaixa::ShowError(const QString& message)
{
    // The same red as a refusal, but with a fixed title, so the operator can tell a failure to
    // record from an answer about the voucher. The cause goes in the detail line.
    Paint(QStringLiteral("FICHA NÃO REGISTRADA"), message, false);
    QApplication::beep();
}

void TFrmBaixa::Paint(const QString& title, const QString& detail, bool good)
{
    m_lblResposta->setText(title);
    m_lblDetalhe->setText(detail);
    QPalette palette = m_lblResposta->palette();
    // The title is tested first: an empty one takes the palette's window colour, and only then
    // does good choose between green and red. The green 1B, 7A, 2E reaches the style sheet below
    // as #1b7a2e, since back.name() gives the hexadecimal form.
    const QColor back = title.isEmpty() ? palette.color(QPalette::Window)
                        : good          ? QColor(0x1B, 0x7A, 0x2E)
                                        : QColor(0xB0, 0x1C, 0x1C);
    palette.setColor(QPalette::Window, back);
    palette.setColor(QPalette::WindowText, Qt::white);
    m_lblResposta->setPalette(palette);
    // The style sheet would paint over the palette.
    m_lblResposta->setStyleSheet(
        title.isEmpty()
            ? QString()
            : QStringLiteral("QLabel { background-color: %1; color: white; }").arg(back.name()));
}
