#include "app/TFrmReimprimir.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

PrintedVoucher Voucher(const QString& produto, qint64 number)
{
    PrintedVoucher voucher;
    voucher.series.product = {true, 1, produto, 45000};
    voucher.series.first = number;
    voucher.series.count = 1;
    voucher.series.station = QStringLiteral("CAIXA01");
    voucher.series.when = QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30));
    voucher.number = number;
    return voucher;
}

// The open period with a voucher left unconfirmed, and the close before it, number 7.
QVector<CashierPeriod> Periods()
{
    CashierPeriod open;
    open.from = QDateTime(QDate(2026, 12, 15), QTime(8, 2));
    open.to = QDateTime(QDate(2026, 12, 15), QTime(18, 40));
    open.printed = {Voucher(QStringLiteral("Pastel"), 41)};
    open.unconfirmed = {{Voucher(QStringLiteral("Pão de queijo maçã café crème"), 3),
                         QStringLiteral("Impressora parou de responder")}};
    CashierPeriod closed;
    closed.closed = true;
    closed.closeNumber = 7;
    closed.from = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
    closed.to = QDateTime(QDate(2026, 12, 14), QTime(19, 5));
    return {open, closed};
}

TEST(ReprintWindowTest, ClosedPeriodsCarryTheirNumber)
{
    TFrmReimprimir list(Periods(), QStringLiteral("CAIXA01"));
    ASSERT_EQ(list.CbxPeriodo()->count(), 2);
    EXPECT_TRUE(list.CbxPeriodo()->itemText(0).startsWith(QStringLiteral("Caixa aberto: De ")));
    EXPECT_TRUE(list.CbxPeriodo()->itemText(1).startsWith(QStringLiteral("Nº 0007: De ")))
        << list.CbxPeriodo()->itemText(1).toStdString();
}

// The lines of the chosen period that are in no total are named above its vouchers, as its
// report names them: a write a crash cut short apart from an alteration.
TEST(ReprintWindowTest, TheChosenPeriodsLinesOutOfTheTotalAreNamed)
{
    QVector<CashierPeriod> periods = Periods();
    const auto line = [](qint64 number, const QString& why) {
        JournalEvent e;
        e.file = QStringLiteral("Movimento-2026-12.csv");
        e.line = number;
        e.why = why;
        return e;
    };
    periods[0].interrupted = {line(57, QStringLiteral("gravação interrompida"))};
    for (int i = 0; i < 7; ++i)
        periods[0].altered << line(3 + i, QStringLiteral("linha ilegível ou incompleta"));
    TFrmReimprimir list(periods, QStringLiteral("CAIXA01"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QStringList notice = list.LblMovimento()->text().split(u'\n');
    EXPECT_TRUE(list.LblMovimento()->isVisible());
    ASSERT_EQ(notice.size(), 9) << notice.join(u'\n').toStdString();
    EXPECT_EQ(notice[0], QStringLiteral("GRAVAÇÃO INTERROMPIDA (fora do total):"));
    EXPECT_EQ(notice[1], QStringLiteral("  linha 57 de Movimento-2026-12.csv"));
    EXPECT_EQ(notice[2], QStringLiteral("ATENÇÃO: MOVIMENTO ALTERADO (fora do total):"));
    EXPECT_EQ(notice[3],
              QStringLiteral("  linha 3 de Movimento-2026-12.csv: linha ilegível ou incompleta"));
    EXPECT_EQ(notice[8], QStringLiteral("  (e mais 2)"));
    list.CbxPeriodo()->setCurrentIndex(1);
    EXPECT_FALSE(list.LblMovimento()->isVisible()) << "the closed period has none";
    EXPECT_TRUE(list.LblMovimento()->text().isEmpty());
}

// At its first size every column shows whole, "NÃO CONFIRMADA" included, with no scroll bar
// across; it grows and maximizes, never below the main window's first size.
TEST(ReprintWindowTest, EveryColumnShowsWholeAtTheFirstSize)
{
    TFrmReimprimir list(Periods(), QStringLiteral("CAIXA01"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTableWidget* cells = list.Lista();
    ASSERT_EQ(cells->item(0, 4)->text(), QStringLiteral("NÃO CONFIRMADA"));
    const QFontMetrics metrics(cells->font());
    for (int column = 0; column < cells->columnCount(); ++column)
        for (int row = 0; row < cells->rowCount(); ++row)
            EXPECT_GT(cells->columnWidth(column),
                      metrics.horizontalAdvance(cells->item(row, column)->text()))
                << row << ',' << column;
    EXPECT_EQ(cells->horizontalScrollBar()->maximum(), 0);
    EXPECT_GE(list.width(), 587);
    EXPECT_EQ(list.minimumSize(), QSize(587, 366));
    EXPECT_TRUE(list.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

} // namespace
