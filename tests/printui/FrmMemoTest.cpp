#include "QtPrinters.h"
#include "TempAppDir.h"
#include "common/SystemError.h"
#include "print/PrintingService.h"
#include "print/TClassPrinter.h"
#include "print/TMemoPrint.h"
#include "printui/PrnDialogo.h"
#include "printui/TFrmMemo.h"
#include "printui/TFrmPrnDialogo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// What follows the document's own lines in FILE.TXT: seven lines of a single space, then an escape
// byte with the letter m. The hex escape ends before the m because m is no hex digit.
const QByteArray Tail = QByteArray(" \r\n").repeated(7) + "\x1bm\r\n";

class FrmMemoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No destination is saved here, so BtnImprimir has nowhere to print until a test calls
        // SaveFileDestination or writes its own settings.
        dir.write("Caixa01.ini", "[Config]\r\nNumCol=40\r\nVisualizar=N\xe3o\r\n");
        SetPrinterListForTesting({}, "");
        // An opener that does nothing keeps a finished print to file from starting a text viewer
        // on the machine running the tests.
        TClassPrinter::SetFileOpener([](const QString&) {});
        // Counts the prints that got as far as a driver; one that fails at the port leaves it
        // unchanged.
        TMemoPrint::SetDriverHookForTesting([this](TClassPrinter&) { ++drivers; });
    }
    void TearDown() override
    {
        ClearPrinterListForTesting();
        SetPrnDialogoAnswerForTesting(nullptr);
        TClassPrinter::SetFileOpener(nullptr);
        TMemoPrint::SetDriverHookForTesting(nullptr);
        TFrmMemo::SetErrorHandler(nullptr);
    }
    // Writes the settings of SetUp again with a printer, a port and a type added, which lets
    // BtnImprimir print to FILE.TXT without the dialog.
    void SaveFileDestination()
    {
        dir.write("Caixa01.ini", "[Config]\r\nNumCol=40\r\nVisualizar=N\xe3o\r\nPrnImpressora=0\r\n"
                                 "PrnPorta=FILE\r\nPrnTipo=1\r\n");
    }
    // Runs act on the shown viewer; a viewer still open after it is closed as a failure.
    void WhileShown(TMemoPrint& doc, std::function<void(TFrmMemo&)> act)
    {
        TFrmMemo& viewer = doc.Viewer();
        // Nothing runs yet: the timer fires in the event loop of the preview the caller must start
        // next. act is copied because this method has returned by then, while the locals a test
        // captures by reference are still alive, since the preview runs inside the same test.
        // Having the viewer as context drops the timer if the viewer is destroyed first.
        QTimer::singleShot(0, &viewer, [&viewer, act] {
            act(viewer);
            if (viewer.isVisible()) {
                ADD_FAILURE() << "the viewer is still open";
                // Without this the preview would never return and the test would hang instead of
                // failing.
                viewer.reject();
            }
        });
    }
    template <typename W> static W* Child(TFrmMemo& v, const char* name)
    {
        W* w = v.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QPlainTextEdit* Editor(TFrmMemo& v) { return Child<QPlainTextEdit>(v, "SynMemo1"); }
    static void Click(TFrmMemo& v, const char* button)
    {
        QTest::mouseClick(Child<QPushButton>(v, button), Qt::LeftButton);
    }
    // Types text key by key, accents included, which QTest's key helpers refuse.
    static void TypeText(QWidget* w, const QString& text)
    {
        for (QChar c : text) {
            // The key code is 0 and the character travels as the event's text, which is what the
            // editor inserts.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
    bool Printed() const { return QFile::exists(dir.file("FILE.TXT")); }

    TempAppDir dir;
    int drivers = 0;
};

TEST_F(FrmMemoTest, PreviewShowsTheLinesAndClosingOnlyHidesIt)
{
    TMemoPrint doc;
    doc.SetTitle("Recibo");
    doc.AddLine("um\tdois");
    doc.AddLine("");
    doc.AddLine("tres");
    QString shown, caption, status;
    WhileShown(doc, [&](TFrmMemo& v) {
        shown = Editor(v)->toPlainText();
        caption = v.windowTitle();
        status = Child<QStatusBar>(v, "StatusBar1")->currentMessage();
        EXPECT_EQ(v.size(), QSize(453, 552));
        // QFontInfo tells which font is really in use, not the one asked for, so a substitute of
        // varying width would be noticed.
        EXPECT_TRUE(QFontInfo(Editor(v)->font()).fixedPitch());
        Click(v, "BtnFechar");
    });
    doc.Preview();
    // The tab passed to AddLine has become two spaces, and the empty line is kept. The check of
    // Lines() below shows that the document itself holds the spaces, not just the screen.
    EXPECT_EQ(shown, "um  dois\n\ntres");
    EXPECT_EQ(caption, "Recibo");
    EXPECT_EQ(status, "");

    // Shown again, the same lines; a document of no lines stays one of no lines.
    WhileShown(doc, [&](TFrmMemo& v) {
        shown = Editor(v)->toPlainText();
        v.close();
    });
    doc.Preview();
    EXPECT_EQ(shown, "um  dois\n\ntres");
    EXPECT_EQ(doc.Lines(), (QStringList{"um  dois", "", "tres"}));
}

TEST_F(FrmMemoTest, TheEditorKeepsEnterTabAndEscapeButAButtonClosesOnEscape)
{
    TMemoPrint doc;
    doc.AddLine("linha");
    WhileShown(doc, [](TFrmMemo& v) {
        QPlainTextEdit* editor = Editor(v);
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        // If the editor let Escape through to the dialog, the window would close here and the next
        // keys would have no visible viewer.
        QTest::keyClick(editor, Qt::Key_Escape);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_TRUE(v.isVisible());
        // Escape added nothing, Return began a second line and Tab put in a tab character instead
        // of moving the focus.
        EXPECT_EQ(editor->toPlainText(), "linha\n\t");
        auto* button = Child<QPushButton>(v, "BtnCfgImprimir");
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Escape);
        EXPECT_FALSE(v.isVisible());
    });
    doc.Preview();
    // Edits go back into the document. A tab typed in the editor stays a tab, unlike one given to
    // AddLine.
    EXPECT_EQ(doc.Lines(), (QStringList{"linha", "\t"}));
}

TEST_F(FrmMemoTest, ImprimirDiretoPrintsTheTextAsTyped)
{
    SaveFileDestination();
    TMemoPrint doc;
    doc.AddLine("antes");
    WhileShown(doc, [](TFrmMemo& v) {
        QPlainTextEdit* editor = Editor(v);
        editor->setFocus();
        // With everything selected, the first typed character replaces "antes", so the old line
        // must be missing from the print.
        editor->selectAll();
        TypeText(editor, "Ação");
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "fim");
        Click(v, "BtnImprimir");
        EXPECT_TRUE(v.isVisible());
        EXPECT_EQ(editor->toPlainText(), "Ação\nfim");
        Click(v, "BtnFechar");
    });
    doc.Preview();
    // The file has one byte per character, ç as E7 and ã as E3, and each line ends in CR LF
    // although the editor separates lines with a bare newline.
    EXPECT_EQ(dir.read("FILE.TXT"), "A\xe7\xe3o\r\nfim\r\n" + Tail);
    EXPECT_EQ(drivers, 1);
    EXPECT_EQ(doc.Viewer().SavedPrnConfig().Port, "FILE");
}

TEST_F(FrmMemoTest, NothingIsPrintedWithoutASavedDestinationOrAfterCancelling)
{
    TMemoPrint doc;
    doc.AddLine("um");
    int dialogs = 0;
    SetPrnDialogoAnswerForTesting([&dialogs](TFrmPrnDialogo&) {
        ++dialogs;
        return false;
    });
    WhileShown(doc, [](TFrmMemo& v) {
        Click(v, "BtnImprimir");
        Click(v, "BtnCfgImprimir");
        EXPECT_TRUE(v.isVisible());
        Click(v, "BtnFechar");
    });
    doc.Preview();
    // Of the two print buttons only BtnCfgImprimir opens the dialog; BtnImprimir without a saved
    // destination does nothing, not even ask.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(drivers, 0);
    EXPECT_FALSE(Printed());
    EXPECT_EQ(doc.Viewer().SavedPrnConfig().PrinterType, tiCancelar);
}

TEST_F(FrmMemoTest, ConfigurarEImprimirPrintsToTheChosenDestination)
{
    TMemoPrint doc;
    doc.AddLine("um");
    // A machine without printers: the dialog offers the file on first use.
    SetPrnDialogoAnswerForTesting([](TFrmPrnDialogo& d) {
        EXPECT_EQ(d.PortText(), "FILE");
        return true;
    });
    WhileShown(doc, [](TFrmMemo& v) {
        Click(v, "BtnCfgImprimir");
        Click(v, "BtnCfgImprimir");
        Click(v, "BtnFechar");
    });
    doc.Preview();
    EXPECT_EQ(drivers, 2);
    // Two prints went to the file but it holds the document once, so the second replaced the first
    // instead of adding to it.
    EXPECT_EQ(dir.read("FILE.TXT"), "um\r\n" + Tail);
}

// A print started from the viewer that fails, at the port or at saving the chosen
// destination, is shown; the viewer stays open and closes as usual afterwards.
TEST_F(FrmMemoTest, APrintErrorIsShownAndTheViewerStaysOpen)
{
    QStringList errors;
    TFrmMemo::SetErrorHandler([&errors](QWidget* window, const QString& message) {
        EXPECT_NE(qobject_cast<TFrmMemo*>(window), nullptr);
        errors << message;
    });
    dir.write("Caixa01.ini", "[Config]\r\nVisualizar=N\xe3o\r\nPrnImpressora=1\r\n"
                             "PrnPorta=LPT2\r\nPrnTipo=1\r\nDispositivoLPT2=" +
                                 QFile::encodeName(dir.file("missing/lp1")) + "\r\n");
    SetPrnDialogoAnswerForTesting([](TFrmPrnDialogo& d) {
        d.ChoosePrinter(0);
        d.ChoosePort(8);
        return true;
    });
    TMemoPrint doc;
    doc.AddLine("um");
    QStringList afterEach;
    bool closedByFechar = false;
    WhileShown(doc, [&](TFrmMemo& v) {
        Click(v, "BtnImprimir");
        afterEach << (v.isVisible() ? "open" : "closed");
        // The folder turns unwritable: the chosen destination cannot be saved.
        QFile::remove(dir.file("Caixa01.ini"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("Caixa01.ini"));
        Click(v, "BtnCfgImprimir");
        afterEach << (v.isVisible() ? "open" : "closed");
        Click(v, "BtnFechar");
        closedByFechar = !v.isVisible();
    });
    doc.Preview();
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    EXPECT_EQ(errors[0], "@Erro ao abrir a porta da impressora!\n" + dir.file("missing/lp1") +
                             ": o dispositivo ou arquivo não existe (" + SystemErrorText(ENOENT) +
                             ")");
    EXPECT_TRUE(errors[1].startsWith("Não foi possível gravar as configurações em " +
                                     QDir::toNativeSeparators(dir.file("Caixa01.ini"))))
        << errors[1].toStdString();
    EXPECT_EQ(afterEach, (QStringList{"open", "open"}));
    EXPECT_TRUE(closedByFechar);
    EXPECT_EQ(drivers, 0);
    EXPECT_FALSE(Printed());
}

TEST_F(FrmMemoTest, FilePreviewShowsAnExistingFileOnly)
{
    TMemoPrint doc;
    doc.SetTitle("Arquivo de teste");
    doc.AddLine("kept");
    doc.SetFileName(dir.file("missing.txt"));
    doc.FilePreview(); // returns at once: nothing is shown
    EXPECT_EQ(doc.Caption(), "Arquivo de teste");
    // A missing file leaves the document as it was, with its caption and lines.
    EXPECT_EQ(doc.Lines(), QStringList{"kept"});

    dir.write("doc.txt", "linha 1\r\n\tlinha 2\r\n");
    doc.SetFileName(dir.file("doc.txt"));
    QString shown, status;
    WhileShown(doc, [&](TFrmMemo& v) {
        shown = Editor(v)->toPlainText();
        status = Child<QStatusBar>(v, "StatusBar1")->currentMessage();
        Click(v, "BtnFechar");
    });
    doc.FilePreview();
    // The line break that ends the file adds no empty third line, and the leading tab is shown as
    // two spaces.
    EXPECT_EQ(shown, "linha 1\n  linha 2");
    EXPECT_EQ(status, "Arquivo: " + dir.file("doc.txt"));
    EXPECT_EQ(doc.Viewer().Arquivo(), dir.file("doc.txt"));

    // A later preview empties the status text.
    WhileShown(doc, [&](TFrmMemo& v) {
        status = Child<QStatusBar>(v, "StatusBar1")->currentMessage();
        Click(v, "BtnFechar");
    });
    doc.Preview();
    EXPECT_EQ(status, "");
}

// A print to FILE.TXT whose viewer does not start is complete, and the viewer window says
// so once: a second such print in the run is silent.
TEST_F(FrmMemoTest, ViewerThatDoesNotStartIsShownOnceAfterThePrint)
{
    QStringList shown;
    TFrmMemo::SetErrorHandler([&shown](QWidget*, const QString& message) { shown << message; });
    // The opener that does nothing has to go, or the launcher set next would not be asked.
    TClassPrinter::SetFileOpener(nullptr);
    TClassPrinter::SetViewerLauncher([](const QString&) { return false; });
    SaveFileDestination();
    TMemoPrint doc;
    doc.AddLine("um");
    WhileShown(doc, [&](TFrmMemo& v) {
        Click(v, "BtnImprimir");
        Click(v, "BtnImprimir");
        Click(v, "BtnFechar");
    });
    doc.Preview();
    // TearDown does not reset the launcher, so it is done here, after the last print that needs
    // it.
    TClassPrinter::SetViewerLauncher(nullptr);
    EXPECT_EQ(drivers, 2);
    EXPECT_EQ(dir.read("FILE.TXT"), "um\r\n" + Tail);
    ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith("O arquivo FILE.TXT foi gravado, mas não foi possível "
                                    "abri-lo no visualizador de textos."))
        << shown[0].toStdString();
}

} // namespace
