/*
 * Checks how the quantity dialog answers the keyboard, its buttons and its close box. ExecWith
 * opens it modally, runs the test's steps inside the dialog's own event loop and returns the
 * dialog's result, so each test compares that result once the dialog has closed.
 */
#include "app/TFrmImprimir.h"
#include "common/widgets/TRealEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the dialog modally and lets act drive it once it is shown.
int ExecWith(TFrmImprimir& dialog, const std::function<void()>& act)
{
    // exec blocks until the dialog closes, so the steps are queued beforehand and run when its
    // event loop starts. Capturing by reference works because this function does not return before
    // then.
    QTimer::singleShot(0, &dialog, [&] {
        // Only the active window has a focus widget, which the steps ask for.
        QApplication::setActiveWindow(&dialog);
        act();
        if (dialog.isVisible()) // a step that did not close it: fail, but never hang
            QTimer::singleShot(0, &dialog, [&] { dialog.done(-1); });
    });
    return dialog.exec();
}

TEST(QuantityDialog, EnterWalksTheFieldsAndPressesTheFocusedButton)
{
    TFrmImprimir dialog;
    dialog.EditQtde()->SetValue(1);
    const int result = ExecWith(dialog, [&] {
        EXPECT_EQ(QApplication::focusWidget(), dialog.EditQtde());
        // The field starts at 1 and must end at 3, not 13, so the first key has to replace the old
        // value.
        QTest::keyClicks(dialog.EditQtde(), "3");
        QTest::keyClick(dialog.EditQtde(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dialog.BtnImprimir());
        QTest::keyClick(dialog.BtnImprimir(), Qt::Key_Return);
    });
    EXPECT_EQ(result, TFrmImprimir::mrOk);
    EXPECT_EQ(dialog.EditQtde()->Value(), 3);
}

TEST(QuantityDialog, EscapeDoesNothingAndTheCloseBoxCancels)
{
    TFrmImprimir dialog;
    const int result = ExecWith(dialog, [&] {
        QTest::keyClick(dialog.EditQtde(), Qt::Key_Escape);
        // Escape is sent to the dialog as well as to the field, since QDialog itself would
        // normally close on it.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        dialog.close();
    });
    EXPECT_EQ(result, TFrmImprimir::mrCancel);
}

TEST(QuantityDialog, CancelarGivesCancel)
{
    TFrmImprimir dialog;
    EXPECT_EQ(ExecWith(dialog, [&] { QTest::mouseClick(dialog.BtnCancelar(), Qt::LeftButton); }),
              TFrmImprimir::mrCancel);
    EXPECT_EQ(dialog.windowTitle(), "Imprimir Fichas");
    EXPECT_EQ(dialog.size(), QSize(426, 191));
    EXPECT_TRUE(dialog.EditDescricao()->isReadOnly());
    EXPECT_TRUE(dialog.EditValor()->isReadOnly());
}

} // namespace
