#include "AppFixture.h"
#include "LoopbackSink.h"
#include "VoucherText.h"
#include "app/TFrmReimprimir.h"
#include "common/Clock.h"
#include "common/CodePage.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "journal/Journal.h"
#include "printui/PrnDialogo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

// A cashier's day through the real windows: issues that print, one cancelled in the
// destination dialog, one whose printer fails mid-voucher; the report, the close and, after
// a restart, a second copy of a voucher from the closed day.
class CashierDayTest : public AppFixture
{
protected:
    // The catalogue and the settings must be in the folder before Start brings the application up.
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        PrintTo(printer);
        Start();
    }
    void TearDown() override
    {
        // The hook captures local variables of the test by reference. They are gone by now, even
        // when an ASSERT ended the test early, so no dialog may reach it any more.
        SetMessDlgHook(nullptr);
        AppFixture::TearDown();
    }
    // Rewrites the whole settings file. The test also calls it while the application is running,
    // and the next print then goes to the new sink.
    void PrintTo(const LoopbackSink& sink)
    {
        // Each look at a silent printer's status would be one more stream to tell apart.
        dir.write(
            "Caixa01.ini",
            QStringLiteral("[Config]\r\nPrnStatus=Não\r\nDispositivoCOM1=tcp://127.0.0.1:%1\r\n")
                .arg(sink.port())
                .toLatin1());
    }
    // name is the object name of a menu action. The dialog's answer is set before the trigger,
    // which returns only after the action has run, and is then cleared so that it does not leak
    // into later steps.
    void Choose(const char* name)
    {
        SetPrnDialogoAnswerForTesting(ChooseCom1);
        Frm().PopupMenu()->findChild<QAction*>(name)->trigger();
        SetPrnDialogoAnswerForTesting(nullptr);
    }
    // The prints the good printer received so far, count of them, as lines.
    QList<QStringList> Prints(int count)
    {
        // The sink keeps its streams from the start, so count is a running total and the newest
        // print is the last element. Fewer may come back after ten seconds, which is why callers
        // check the size before they index.
        QList<QStringList> prints;
        for (const QByteArray& stream : printer.waitForStreams(count, 10000))
            prints << CodePageToWide(stream, CP_IBM860).split(QStringLiteral("\r\n"));
        return prints;
    }

    LoopbackSink printer;
};

TEST_F(CashierDayTest, TheReportCountsOnlyPaperTheCloseResetsAndAnyVoucherPrintsAgainLater)
{
    IssueThroughWindows(*this, 0, "3", ChooseCom1); // 00042 to 00044
    ASSERT_EQ(Prints(3).size(), 3);
    IssueThroughWindows(*this, 0, "2", nullptr); // Escape: 00045 and 00046 used, unprinted
    QStringList questions;
    {
        LoopbackSink failing(LoopbackSink::Mode::ResetMidStream);
        PrintTo(failing);
        // 00047 begun, never confirmed; the question about it closed unanswered.
        SetMessDlgHook([&questions](TMessageForm& form) {
            questions << form.findChild<QWidget*>("Message")->property("text").toString();
            return mrCancel;
        });
        IssueThroughWindows(*this, 0, "1", ChooseCom1);
        SetMessDlgHook(nullptr);
        failing.waitForStreams(1, 10000);
        PrintTo(printer);
    }
    ASSERT_EQ(questions.size(), 1) << "the failed print is asked about";
    EXPECT_TRUE(
        questions[0].contains(QStringLiteral("A ficha 00047 de PASTEL saiu inteira no papel?")))
        << questions[0].toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 47);

    Choose("ImprimirRelatorio1");
    QList<QStringList> prints = Prints(4);
    ASSERT_EQ(prints.size(), 4);
    const QStringList report = prints[3];
    for (const char* line :
         {"3 x 1.234,50.......:            3.703,50", "TOTAL DE FICHAS....:                   3",
          "TOTAL..............:         R$ 3.703,50", "00045 a 00046......:           CANCELADA"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(report.contains(QStringLiteral("00047..............:      NÃO CONFIRMADA")));
    EXPECT_TRUE(report.contains(QStringLiteral("De 15/12/2026 10:20 a 15/12/2026 10:20  ")));

    QStringList asked;
    int answer = mrNo;
    SetMessDlgHook([&asked, &answer](TMessageForm& form) {
        asked << form.findChild<QWidget*>("Message")->property("text").toString();
        return answer;
    });
    Choose("FecharoCaixa1");
    EXPECT_EQ(printer.streamsSoFar().size(), 4) << "\"Não\" prints nothing";
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 47) << "and closes nothing";
    answer = mrYes;
    Choose("FecharoCaixa1");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    prints = Prints(5);
    ASSERT_EQ(prints.size(), 5);
    const QStringList closing = prints[4];
    EXPECT_TRUE(closing.contains(QStringLiteral("       FECHAMENTO DE CAIXA Nº 0001      ")))
        << closing.join('\n').toStdString();
    EXPECT_TRUE(closing.contains(QStringLiteral("TOTAL GERAL........:         R$ 3.703,50")));
    EXPECT_TRUE(closing.contains(QStringLiteral("TOTAL..............:         R$ 3.703,50")));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains("Fechamento do Caixa")) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Há 1 ficha não confirmada")))
        << "still to be settled before the close";
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 0);

    // The next morning, after a restart.
    Restart();
    SetFixedClock(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
    bool listed = false;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<TFrmReimprimir*>(QApplication::activeModalWidget());
        if (!list)
            return;
        EXPECT_EQ(list->CbxPeriodo()->count(), 2);
        EXPECT_EQ(list->Lista()->rowCount(), 0) << "nothing printed since the close";
        list->CbxPeriodo()->setCurrentIndex(1);
        QTableWidget* rows = list->Lista();
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->item(row, 0)->text() == "00043 - 002/003") {
                rows->selectRow(row);
                listed = true;
            }
        EXPECT_EQ(rows->rowCount(), 3);
        EXPECT_EQ(rows->item(0, 0)->text(), "00044 - 003/003") << "newest first";
        list->BtnReimprimir()->click();
    });
    Choose("ReimprimirFichas1");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    prints = Prints(6);
    ASSERT_EQ(prints.size(), 6);
    const QStringList copy = prints[5];
    EXPECT_TRUE(copy.contains(QStringLiteral("        VALE N°: 00043 - 002/003        ")));
    EXPECT_TRUE(copy.contains(QStringLiteral("             *** 2ª VIA ***             ")));
    EXPECT_TRUE(copy.contains("Data: 15/12/2026         Horas: 10:20:30"))
        << "the first copy's time";
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 0) << "a second copy takes no number";
    const QVector<JournalEvent> journal =
        Journal::Read(Journal::FileFor(dir.path(), QDate(2026, 12, 16)));
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_EQ(journal.last().kind, JournalKind::Reimpressao);
    EXPECT_EQ(journal.last().first, 43);

    // The closed day's report printed again, then the next close carries the grand total.
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<TFrmReimprimir*>(QApplication::activeModalWidget());
        if (!list)
            return;
        list->CbxPeriodo()->setCurrentIndex(1);
        list->BtnRelatorio()->click();
    });
    Choose("ReimprimirFichas1");
    prints = Prints(7);
    ASSERT_EQ(prints.size(), 7);
    EXPECT_TRUE(prints[6].contains(QStringLiteral("       FECHAMENTO DE CAIXA Nº 0001      ")));
    EXPECT_TRUE(prints[6].contains(QStringLiteral("             *** 2ª VIA ***             ")));
    IssueThroughWindows(*this, 0, "1", ChooseCom1); // 00001
    ASSERT_EQ(Prints(8).size(), 8);
    Choose("FecharoCaixa1");
    prints = Prints(9);
    ASSERT_EQ(prints.size(), 9);
    EXPECT_TRUE(prints[8].contains(QStringLiteral("       FECHAMENTO DE CAIXA Nº 0002      ")))
        << prints[8].join('\n').toStdString();
    EXPECT_TRUE(prints[8].contains(QStringLiteral("TOTAL..............:         R$ 1.234,50")));
    EXPECT_TRUE(prints[8].contains(QStringLiteral("TOTAL GERAL........:         R$ 4.938,00")));
    EXPECT_TRUE(prints[8].contains(QStringLiteral("2ª VIAS............:                   1")))
        << "the copy of 00043 this morning";
}

} // namespace
