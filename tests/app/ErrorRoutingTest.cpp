#include "AppFixture.h"
#include "LoopbackSink.h"
#include "app/ErrorBox.h"
#include "app/FichasApplication.h"
#include "app/Startup.h"
#include "common/AppError.h"
#include "common/SystemError.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "common/widgets/TRealEdit.h"
#include "dataset/TProductDataSet.h"
#include "print/PrintingService.h"
#include "print/TClassPrinter.h"
#include "print/TMemoPrint.h"
#include "printui/PrnDialogo.h"
#include "printui/TFrmMemo.h"
#include "printui/TFrmPrnDialogo.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Qt's widget library is built without exception support, so its frames between notify
// and a failing handler keep what they hold when the error passes: a few bytes per error.
// The leak checker is told not to count them while such errors are raised.
class QtFramesMayLeak
{
public:
    QtFramesMayLeak()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~QtFramesMayLeak()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
};

// A folder in which nothing can be created, replaced or removed, as a read-only share.
// The immutable flag holds for root too; setting it needs root and a file system that
// keeps the flag.
class ImmutableFolder
{
public:
    explicit ImmutableFolder(const QString& path)
    {
        m_fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd == -1 || !SetFlag(true)) {
            m_error = errno;
            Release();
        }
    }
    ~ImmutableFolder() { Release(); }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    bool Made() const { return m_fd != -1; }
    std::string WhyNot() const { return std::strerror(m_error); }
    void Release()
    {
        if (m_fd == -1)
            return;
        SetFlag(false);
        close(m_fd);
        m_fd = -1;
    }

private:
    bool SetFlag(bool on)
    {
        int flags = 0;
        if (ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int m_fd = -1;
    int m_error = 0;
};

// A widget whose key handler fails with a library error, not the program's own.
class FailingKeys : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("falha na tecla"); }
};

TEST(FichasApplicationTest, AnErrorLeavingAnyHandlerIsShownAndTheLoopGoesOn)
{
    ASSERT_NE(dynamic_cast<FichasApplication*>(QCoreApplication::instance()), nullptr);
    QStringList errors;
    SetErrorBoxHook([&errors](const QString& message) { errors << message; });
    const QtFramesMayLeak knownLeaks;

    QWidget window;
    auto* failing = new QPushButton(QStringLiteral("Falha"), &window);
    QObject::connect(failing, &QPushButton::clicked,
                     [] { throw AppError(QStringLiteral("Falha no botão")); });
    window.show();

    // A nested dialog's loop: a timer and a key handler fail, and the loop still runs
    // the timer after them, which closes the dialog as usual.
    QDialog dialog(&window);
    auto* keys = new FailingKeys(&dialog);
    QString afterErrors;
    QTimer::singleShot(0, &dialog, [] { throw AppError(QStringLiteral("Falha no relógio")); });
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(keys, Qt::Key_A);
        afterErrors = dialog.isVisible() ? "open" : "closed";
    });
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(afterErrors, "open");

    QTest::mouseClick(failing, Qt::LeftButton);
    QTest::mouseClick(failing, Qt::LeftButton);
    EXPECT_EQ(errors, (QStringList{"Falha no relógio", "falha na tecla", "Falha no botão",
                                   "Falha no botão"}));
    SetErrorBoxHook(nullptr);
}

// Voucher issues through the main window, the printers stood in for.
class IssueErrorTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        // The printer setup already written, so that only the destination writes.
        dir.write("Caixa01.ini", "[Config]\r\nVisualizar=N\xe3o\r\n");
        SetPrinterListForTesting({}, QString());
        TClassPrinter::SetFileOpener([](const QString&) {});
        TMemoPrint::SetDriverHookForTesting([this](TClassPrinter&) { ++drivers; });
        Start();
    }
    void TearDown() override
    {
        TMemoPrint::SetDriverHookForTesting(nullptr);
        TClassPrinter::SetFileOpener(nullptr);
        ClearPrinterListForTesting();
        AppFixture::TearDown();
    }

    // Enter on the first product, the quantity typed and confirmed, then the port entry
    // with port chosen in the destination dialog.
    void Issue(const QString& quantity, const QString& port)
    {
        SetPrnDialogoAnswerForTesting([port](TFrmPrnDialogo& d) {
            d.ChoosePrinter(0);
            d.ChoosePort(int(PrnPortas().indexOf(port)));
            return true;
        });
        QTableView* grid = Frm().GidProdutos();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        TFrmImprimir& dialog = Imprimir();
        QTimer::singleShot(0, &dialog, [&dialog, quantity] {
            QApplication::setActiveWindow(&dialog);
            TRealEdit* qtde = dialog.EditQtde();
            qtde->selectAll();
            QTest::keyClicks(qtde, quantity);
            QTest::keyClick(qtde, Qt::Key_Return);
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            if (dialog.isVisible())
                dialog.done(TFrmImprimir::mrCancel);
        });
        QTest::keyClick(grid, Qt::Key_Return);
        SetPrnDialogoAnswerForTesting(nullptr);
    }
    qint32 FirstCounter()
    {
        Data().SetRecNo(0);
        return Data().AsInteger(ProductField::Contador);
    }

    int drivers = 0;
};

TEST_F(IssueErrorTest, AnUnwritableFolderStopsTheIssueAtTheDestinationWithNothingPrinted)
{
    const QByteArray catalogue = dir.read("Produtos.xml");
    const qint32 counter = FirstCounter();
    {
        ImmutableFolder readOnly(dir.path());
        if (!readOnly.Made())
            GTEST_SKIP() << "the folder cannot be made immutable here (root and a file system "
                            "with the flag are needed): "
                         << readOnly.WhyNot();
        Issue("2", "FILE");
    }
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("Não foi possível gravar as configurações em " +
                                     QDir::toNativeSeparators(dir.file("Caixa01.ini"))))
        << errors[0].toStdString();
    EXPECT_EQ(drivers, 0);
    EXPECT_FALSE(QFile::exists(dir.file("FILE.TXT")));
    EXPECT_EQ(dir.read("Produtos.xml"), catalogue);
    EXPECT_EQ(FirstCounter(), counter);
    EXPECT_TRUE(Frm().isVisible());

    // The folder writable again, the program issues as before.
    Issue("2", "FILE");
    EXPECT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_EQ(drivers, 2);
    EXPECT_EQ(FirstCounter(), counter + 2);
}

TEST_F(IssueErrorTest, ANetworkPrinterThatResetsFailsTheVoucherAndKeepsItsNumberUsed)
{
    LoopbackSink printer(LoopbackSink::Mode::ResetWhenDone);
    ConfigWrite(SettingsKeys::Dispositivo(QStringLiteral("COM1")),
                QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
    const qint32 counter = FirstCounter();
    // The voucher under way is asked about; the question closed unanswered.
    QStringList asked;
    SetMessDlgHook([&asked](TMessageForm& form) {
        asked << form.findChild<QWidget*>("Message")->property("text").toString();
        return mrCancel;
    });
    Issue("3", "COM1");
    SetMessDlgHook(nullptr);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("Erro de entrada/saída ao gravar na porta COM1: " +
                                    SystemErrorText(ECONNRESET)))
        << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("A ficha %1 de PASTEL saiu inteira no papel?")
                                      .arg(counter + 1, 5, 10, QLatin1Char('0'))));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Nenhuma impressa. Não confirmada: %1, a conferir "
                                                 "em \"Reimprimir Fichas…\". Não impressas: %2 a "
                                                 "%3 — emita-as de novo.")
                                      .arg(counter + 1, 5, 10, QLatin1Char('0'))
                                      .arg(counter + 2, 5, 10, QLatin1Char('0'))
                                      .arg(counter + 3, 5, 10, QLatin1Char('0'))});
    EXPECT_EQ(drivers, 1) << "the issue stops at the first voucher";
    // A look at the printer's status before the issue is a connection of its own.
    qsizetype vouchers = 0;
    for (const QByteArray& stream : printer.streamsSoFar())
        vouchers += stream.contains("VALE N") ? 1 : 0;
    EXPECT_EQ(vouchers, 1);
    // The printer had the whole voucher: it may well be on paper, so its number is not
    // given out again; the two never sent are.
    EXPECT_EQ(FirstCounter(), counter + 1);
}

// Last, as the program's start leaves its style on the application.
TEST(ProgramTest, AViewerPrintErrorIsShownAndTheViewerStaysOpen)
{
    TempAppDir dir;
    dir.write("Caixa01.ini", "[Config]\r\nVisualizar=N\xe3o\r\nPrnImpressora=1\r\nPrnTipo=1\r\n"
                             "PrnPorta=LPT2\r\nDispositivoLPT2=" +
                                 QFile::encodeName(dir.file("missing/lp1")) + "\r\n");
    QStringList errors;
    SetErrorBoxHook([&errors](const QString& message) { errors << message; });
    QString viewerAfterError;
    // A window left waiting fails the run instead of hanging it.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    safety.start(30000);

    const int rc = RunProgram(*qApp, [&](TFrmInicial& frm) {
        QTimer::singleShot(0, &frm, [&] {
            TMemoPrint doc;
            doc.AddLine(QStringLiteral("um"));
            TFrmMemo& viewer = doc.Viewer();
            QTimer::singleShot(0, &viewer, [&viewer, &viewerAfterError] {
                QTest::mouseClick(viewer.findChild<QPushButton*>("BtnImprimir"), Qt::LeftButton);
                viewerAfterError = viewer.isVisible() ? "open" : "closed";
                viewer.close();
            });
            doc.Preview();
            frm.close();
        });
    });
    // The end of the run empties the settings section; later code in this process needs it.
    ConfigSection(QStringLiteral("Config"));
    SetErrorBoxHook(nullptr);
    TRealEdit::SetErrorHandler(nullptr);
    TFrmMemo::SetErrorHandler(nullptr);

    EXPECT_EQ(rc, 0);
    ASSERT_EQ(errors.size(), 1);
    // The driver's own line, then the device and why it could not be opened.
    EXPECT_TRUE(errors[0].startsWith("@Erro ao abrir a porta da impressora!\n" +
                                     dir.file("missing/lp1") + ": "))
        << errors[0].toStdString();
    EXPECT_EQ(viewerAfterError, "open");
}

TEST(ProgramTest, QtsOwnTextsAreInPortuguese)
{
    TempAppDir dir;
    QStringList menus;
    const int rc = RunProgram(*qApp, [&](TFrmInicial& frm) {
        QTimer::singleShot(0, &frm, [&] {
            // The menu a right click on the fields opens.
            for (QLineEdit* field :
                 {frm.EditDescricao(), static_cast<QLineEdit*>(frm.EditValor())}) {
                std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
                QStringList texts;
                for (const QAction* action : menu->actions())
                    if (!action->isSeparator())
                        texts << action->text().remove(u'&').section(u'\t', 0, 0);
                menus << texts.join(u'|');
            }
            frm.close();
        });
    });
    ConfigSection(QStringLiteral("Config"));
    TRealEdit::SetErrorHandler(nullptr);
    TFrmMemo::SetErrorHandler(nullptr);

    EXPECT_EQ(rc, 0);
    ASSERT_EQ(menus.size(), 2);
    for (const QString& menu : menus) {
        SCOPED_TRACE(menu.toStdString());
        for (const char* text : {"Desfazer", "Recortar", "Copiar", "Colar"})
            EXPECT_TRUE(menu.split(u'|').contains(QString::fromUtf8(text))) << text;
    }
}

} // namespace

// The program's own application class in place of the plain one of the other tests.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    FichasApplication app(argc, argv);
    Q_INIT_RESOURCE(fichas);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
