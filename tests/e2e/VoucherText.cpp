/*
 * Builds the voucher text and bytes the tests expect, and drives the program's windows to issue
 * vouchers. The layout is spelled out by hand, so a change of the receipt has to be made here as
 * well. The destination is answered through a hook and the quantity through a timer, both set
 * before the key press that needs them.
 */
#include "VoucherText.h"

#include "AppFixture.h"
#include "common/CodePage.h"
#include "common/widgets/TRealEdit.h"
#include "printui/PrnDialogo.h"
#include "printui/TFrmPrnDialogo.h"

#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {
QString Centred40(const QString& text)
{
    // Eighteen characters get 11 spaces on either side, 40 in all; thirteen get 14, which makes
    // 41, and left(40) drops the last space. Text too long for the line gets no padding and is
    // cut.
    const int n = 20 - int(text.size()) / 2;
    return (QString(qMax(n, 0), u' ') + text + QString(qMax(n, 0), u' ')).left(40);
}
} // namespace

QStringList ExpectedVoucherLines(const QString& company, const QString& numberText,
                                 const QString& productLine)
{
    const QString rule(40, u'=');
    return {rule,
            Centred40(company),
            Centred40(numberText),
            rule,
            QString(),
            productLine,
            QString(),
            rule,
            QString(17, u' ') + QStringLiteral("CAIXA01") + QString(16, u' '),
            QStringLiteral("Data: 15/12/2026") + QString(9, u' ') +
                QStringLiteral("Horas: 10:20:30"),
            rule};
}

QByteArray ExpectedVoucherBytes(const QStringList& lines, bool toFile)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += WideToCodePage(line, toFile ? CP_WINDOWS1252 : CP_IBM860) + "\r\n";
    for (int i = 0; i < 7; ++i)
        bytes += " \r\n";
    return bytes + "\x1bm\r\n";
}

void IssueThroughWindows(AppFixture& fixture, int row, const QString& quantity,
                         const std::function<bool(TFrmPrnDialogo&)>& destination)
{
    SetPrnDialogoAnswerForTesting(destination ? destination
                                              : [](TFrmPrnDialogo&) { return false; });
    QTableView* grid = fixture.Frm().GidProdutos();
    grid->setCurrentIndex(grid->model()->index(row, 1));
    TFrmImprimir& dialog = fixture.Imprimir();
    QTimer::singleShot(0, &dialog, [&dialog, quantity] {
        QApplication::setActiveWindow(&dialog);
        TRealEdit* qtde = dialog.EditQtde();
        // Typed digits replace the quantity already shown rather than adding to it.
        qtde->selectAll();
        if (!quantity.isEmpty())
            QTest::keyClicks(qtde, quantity);
        QTest::keyClick(qtde, Qt::Key_Return);
        // The second Enter goes to whichever widget has the focus after the first.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        if (dialog.isVisible()) // never leave a test waiting
            dialog.done(TFrmImprimir::mrCancel);
    });
    QTest::keyClick(grid, Qt::Key_Return);
    SetPrnDialogoAnswerForTesting(nullptr);
}

bool ChooseCom1(TFrmPrnDialogo& dialog)
{
    const QStringList entries = dialog.PrinterEntries();
    dialog.ChoosePrinter(int(entries.indexOf(QStringLiteral("Impressora Serial (COMx)"))));
    dialog.ChoosePort(int(PrnPortas().indexOf(QStringLiteral("COM1"))));
    return true;
}
