#include "printui/TFrmMemo.h"

#include "common/AppError.h"
#include "print/TClassPrinter.h"
#include "print/TMemoModel.h"
#include "printui/PrnDialogo.h"

#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>

namespace {

TFrmMemo::TErrorHandler& ErrorHandler()
{
    static TFrmMemo::TErrorHandler handler;
    return handler;
}

bool RegisterViewer()
{
    TMemoViewer::SetFactory([](TMemoModel& model, TDoPrint print) {
        auto viewer = std::make_unique<TFrmMemo>(model);
        viewer->SetPrint(std::move(print));
        return std::unique_ptr<TMemoViewer>(std::move(viewer));
    });
    return true;
}

} // namespace

// Documents show themselves in this window wherever the window library is linked: its
// consumers name this symbol to the linker, so the registration is never left out.
extern "C" {
extern const bool fichas_printui_viewer;
const bool fichas_printui_viewer = RegisterViewer();
}

TFrmMemo::TFrmMemo(TMemoModel& model, QWidget* parent)
    : QDialog(parent), FModel(model), SynMemo1(new QPlainTextEdit(this)),
      BtnCfgImprimir(new QPushButton(QStringLiteral("Configurar e Imprimir"), this)),
      BtnImprimir(new QPushButton(QStringLiteral("Imprimir Direto"), this)),
      BtnFechar(new QPushButton(QStringLiteral("Fechar"), this)), StatusBar1(new QStatusBar(this))
{
    SynMemo1->setObjectName(QStringLiteral("SynMemo1"));
    BtnCfgImprimir->setObjectName(QStringLiteral("BtnCfgImprimir"));
    BtnImprimir->setObjectName(QStringLiteral("BtnImprimir"));
    BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    setWindowTitle(QStringLiteral("Visualizar Arquivos"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(453, 552);

    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setPixelSize(13);
    SynMemo1->setFont(fixed);
    SynMemo1->setGeometry(0, 0, 453, 487);
    SynMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    SynMemo1->setTabChangesFocus(false);
    // The first tab stop is two characters in, where a loaded TAB's two spaces end.
    SynMemo1->setTabStopDistance(2 * QFontMetricsF(SynMemo1->font()).horizontalAdvance(u'X'));
    SynMemo1->installEventFilter(this);

    BtnCfgImprimir->setGeometry(0, 493, 148, 34);
    BtnCfgImprimir->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    BtnImprimir->setGeometry(153, 493, 148, 34);
    BtnImprimir->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BtnFechar->setGeometry(305, 493, 148, 34);
    BtnFechar->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BtnFechar->setDefault(true);
    StatusBar1->setGeometry(0, 533, 453, 19);
    StatusBar1->setSizeGripEnabled(false);

    setTabOrder(BtnFechar, BtnImprimir);
    setTabOrder(BtnImprimir, BtnCfgImprimir);

    connect(BtnCfgImprimir, &QPushButton::clicked, this,
            [this] { Run([this] { BtnCfgImprimirClick(); }); });
    connect(BtnImprimir, &QPushButton::clicked, this,
            [this] { Run([this] { BtnImprimirClick(); }); });
    connect(BtnFechar, &QPushButton::clicked, this, [this] { BtnFecharClick(); });
    connect(SynMemo1, &QPlainTextEdit::textChanged, this, [this] { EditorChanged(); });
    FormCreate();
}

QString TFrmMemo::Arquivo() const
{
    return FModel.FileName();
}
void TFrmMemo::SetArquivo(const QString& value)
{
    FModel.SetFileName(value);
}

void TFrmMemo::FormCreate()
{
    FSavPrnConfig = LoadPrnConfig();
}

void TFrmMemo::BtnCfgImprimirClick()
{
    FSavPrnConfig = ShowPrnDialogo(QStringLiteral("Imprimir"));
    if (FDoPrint)
        FDoPrint(FSavPrnConfig);
}

void TFrmMemo::BtnImprimirClick()
{
    ImprimirDireto();
}

void TFrmMemo::ImprimirDireto()
{
    FSavPrnConfig = LoadPrnConfig();
    if (FDoPrint)
        FDoPrint(FSavPrnConfig);
}

void TFrmMemo::BtnFecharClick()
{
    close();
}

void TFrmMemo::SetErrorHandler(TErrorHandler handler)
{
    ErrorHandler() = std::move(handler);
}

void TFrmMemo::Run(const std::function<void()>& handler)
{
    QString message;
    try {
        handler();
        // A print to FILE.TXT whose viewer did not start is complete; the operator still
        // needs to know where the text went.
        message = TClassPrinter::TakeViewerWarning();
        if (message.isEmpty())
            return;
    } catch (const AppError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    if (ErrorHandler())
        ErrorHandler()(this, message);
    else
        QMessageBox::critical(this, QStringLiteral("Erro"), message);
}

int TFrmMemo::ShowModal()
{
    ShowModel();
    return exec();
}

void TFrmMemo::ShowModel()
{
    setWindowTitle(FModel.Caption());
    StatusBar1->showMessage(FModel.StatusText());
    const QSignalBlocker blocker(SynMemo1);
    SynMemo1->setPlainText(FModel.Lines().join(u'\n'));
    SynMemo1->document()->setModified(false);
}

// Only what the operator typed goes back to the document, so lines the editor cannot tell
// apart (no lines and one empty line) stay as the document built them.
void TFrmMemo::EditorChanged()
{
    if (!SynMemo1->document()->isModified())
        return;
    const QString text = SynMemo1->toPlainText();
    FModel.SetLinesFromEditor(text.isEmpty() ? QStringList() : text.split(u'\n'));
}

bool TFrmMemo::eventFilter(QObject* watched, QEvent* event)
{
    // The editor keeps Esc for itself: the dialog would otherwise close on it.
    if (watched == SynMemo1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
