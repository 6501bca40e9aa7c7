#include "AppFixture.h"
#include "StatusPrinter.h"
#include "VoucherText.h"
#include "app/TFrmReimprimir.h"
#include "common/Clock.h"
#include "common/CodePage.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "dataset/CashierPeriod.h"
#include "journal/Journal.h"
#include "print/TStatusRequests.h"
#include "printui/PrnDialogo.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// A printer that answers before each print and never after it: every voucher goes out whole
// and is not confirmed. The operator is asked what came out, through the real windows.
class UnconfirmedVoucherTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        TStatusRequests::SetWaits(-1, 300);
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        dir.write(
            "Caixa01.ini",
            QStringLiteral("[Config]\r\nDispositivoCOM1=%1\r\n").arg(printer.address()).toLatin1());
        Start();
        // Each question is answered by the next of answers, pressed as its key.
        SetMessDlgHook([this](TMessageForm& form) {
            asked << form.findChild<QWidget*>("Message")->property("text").toString();
            noDefault = noDefault && form.DefaultButton() == nullptr;
            // A hasty Enter or Escape answers nothing.
            QTest::keyClick(&form, Qt::Key_Return);
            QTest::keyClick(&form, Qt::Key_Escape);
            noDefault = noDefault && form.result() == 0;
            const char key = answers.isEmpty() ? 0 : answers.takeFirst();
            if (onQuestion)
                onQuestion(int(asked.size()));
            if (key == 0)
                return mrCancel; // the close box
            QTest::keyClick(&form, key);
            return form.result();
        });
    }
    void TearDown() override
    {
        SetMessDlgHook(nullptr);
        AppFixture::TearDown();
    }
    void Choose(const char* name)
    {
        SetPrnDialogoAnswerForTesting(ChooseCom1);
        Frm().PopupMenu()->findChild<QAction*>(name)->trigger();
        SetPrnDialogoAnswerForTesting(nullptr);
    }
    // The vouchers the printer took so far, as text.
    QStringList Vouchers()
    {
        QStringList vouchers;
        for (const QByteArray& stream : printer.streamsSoFar())
            if (stream.contains("VALE N"))
                vouchers << CodePageToWide(WithoutStatusRequests(stream), CP_IBM860);
        return vouchers;
    }
    // The day's report printed through the menu, as lines.
    QStringList Report()
    {
        printer.setMode(StatusPrinter::Mode::Ready);
        const qsizetype before = printer.streamsSoFar().size();
        Choose("ImprimirRelatorio1");
        for (int more = 1; more <= 3; ++more)
            for (const QByteArray& stream : printer.waitForStreams(int(before) + more, 3000))
                if (const QString text = CodePageToWide(WithoutStatusRequests(stream), CP_IBM860);
                    text.contains(QStringLiteral("RELATÓRIO DE FICHAS")))
                    return text.split(QStringLiteral("\r\n"));
        return {};
    }
    QVector<JournalKind> Kinds()
    {
        QVector<JournalKind> kinds;
        for (const JournalEvent& e :
             Journal::Read(Journal::FileFor(dir.path(), QDate(2026, 12, 15))))
            kinds << e.kind;
        return kinds;
    }

    StatusPrinter printer{StatusPrinter::Mode::SilentAfterPrint};
    QStringList asked;
    // Keys still to be pressed, first one first; 0 stands for the close box.
    QList<char> answers;
    bool noDefault = true;
    std::function<void(int question)> onQuestion;
};

// The counter starts at 41, so the first voucher of each test is 42.
const QString TheQuestion = QStringLiteral("A ficha 00042 de PASTEL saiu inteira no papel?");

TEST_F(UnconfirmedVoucherTest, SimCountsTheVoucherAsSold)
{
    answers = {'s'};
    IssueThroughWindows(*this, 0, "1", ChooseCom1);

    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(TheQuestion)) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Impressora parou de responder")));
    EXPECT_TRUE(noDefault) << "no answer preselected";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Vouchers().size(), 1) << "nothing printed again";
    EXPECT_EQ(Kinds(), (QVector<JournalKind>{JournalKind::Reserva, JournalKind::Falha,
                                             JournalKind::Confirmado}));
    EXPECT_TRUE(Frm().PopupMenu()->findChild<QAction*>("ReimprimirUltimaFicha1")->isEnabled());

    const QStringList report = Report();
    EXPECT_TRUE(report.contains("TOTAL DE FICHAS....:                   1"))
        << report.join('\n').toStdString();
    EXPECT_TRUE(report.contains("TOTAL..............:         R$ 1.234,50"));
    EXPECT_FALSE(report.join('\n').contains(QStringLiteral("NÃO CONFIRMADA")));
}

// "Não" prints it again at once with its number as the original; when that print is not
// confirmed either, the same question comes again.
TEST_F(UnconfirmedVoucherTest, NaoPrintsItAgainWithItsNumberAndItCountsOnce)
{
    answers = {'n', 'n'};
    // Before the second answer the printer speaks again.
    onQuestion = [this](int question) {
        if (question == 2)
            printer.setMode(StatusPrinter::Mode::Ready);
    };
    IssueThroughWindows(*this, 0, "1", ChooseCom1);

    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains(TheQuestion)) << asked[1].toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList vouchers = Vouchers();
    ASSERT_EQ(vouchers.size(), 3);
    for (const QString& voucher : vouchers) {
        EXPECT_TRUE(voucher.contains(QStringLiteral("VALE N°: 00042 - 001/001")));
        EXPECT_FALSE(voucher.contains(QStringLiteral("2ª VIA"))) << "never reached paper";
    }
    EXPECT_EQ(Kinds(), (QVector<JournalKind>{JournalKind::Reserva, JournalKind::Falha,
                                             JournalKind::Reemitido}));
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 42) << "no number taken for it";

    const QStringList report = Report();
    EXPECT_TRUE(report.contains("TOTAL DE FICHAS....:                   1"))
        << report.join('\n').toStdString();
    EXPECT_FALSE(report.join('\n').contains(QStringLiteral("NÃO CONFIRMADA")));
    EXPECT_FALSE(report.join('\n').contains(QStringLiteral("2ª VIAS")));
}

// Left unanswered at the counter, the voucher waits in the reprint list, marked, also after a
// restart; settled there, it is counted and no longer listed so.
TEST_F(UnconfirmedVoucherTest, AVoucherLeftUnconfirmedIsSettledFromTheReprintWindowAfterARestart)
{
    answers = {0};
    IssueThroughWindows(*this, 0, "2", ChooseCom1);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral(
                          "Nenhuma impressa. Não confirmada: 00042, a conferir em \"Reimprimir "
                          "Fichas…\". Não impressa: 00043 — emita-a de novo.")});
    errors.clear();

    Restart();
    printer.setMode(StatusPrinter::Mode::Ready);
    bool conferir = false, reimprimir = true;
    QString mark;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<TFrmReimprimir*>(QApplication::activeModalWidget());
        if (!list)
            return;
        ASSERT_GE(list->Lista()->rowCount(), 1);
        EXPECT_EQ(list->Lista()->item(0, 0)->text(), "00042 - 001/002");
        mark = list->Lista()->item(0, 4)->text();
        conferir = list->BtnConferir()->isEnabled();
        reimprimir = list->BtnReimprimir()->isEnabled();
        list->BtnConferir()->click();
        if (list->isVisible())
            list->reject();
    });
    answers = {'n'};
    Choose("ReimprimirFichas1");
    EXPECT_EQ(mark, QStringLiteral("NÃO CONFIRMADA"));
    EXPECT_TRUE(conferir);
    EXPECT_FALSE(reimprimir) << "no second copy of a voucher that may not be on paper";
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains(TheQuestion)) << asked[1].toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList vouchers = Vouchers();
    ASSERT_EQ(vouchers.size(), 2);
    EXPECT_TRUE(vouchers[1].contains(QStringLiteral("VALE N°: 00042 - 001/002")));
    EXPECT_FALSE(vouchers[1].contains(QStringLiteral("2ª VIA")));

    int rows = -1;
    QString state;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<TFrmReimprimir*>(QApplication::activeModalWidget());
        if (!list)
            return;
        rows = list->Lista()->rowCount();
        state = list->Lista()->item(0, 4)->text();
        list->reject();
    });
    Choose("ReimprimirFichas1");
    EXPECT_EQ(rows, 1) << "listed once, as printed";
    EXPECT_EQ(state, QString());
    const CashierPeriod day = CashierPeriods::Current(dir.path(), ClockNow());
    EXPECT_EQ(day.vouchers, 1);
    EXPECT_TRUE(day.unprinted.isEmpty());
    EXPECT_TRUE(day.unconfirmed.isEmpty());
}

} // namespace
