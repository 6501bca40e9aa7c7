#include "AppFixture.h"
#include "LoopbackSink.h"
#include "VoucherText.h"
#include "WaitFor.h"
#include "app/SalePage.h"
#include "app/TFrmContagem.h"
#include "app/TFrmMovimentoCaixa.h"
#include "app/TFrmReceber.h"
#include "common/Clock.h"
#include "common/CodePage.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "common/widgets/TRealEdit.h"
#include "journal/Journal.h"
#include "printui/PrnDialogo.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

constexpr qint64 Real = 10000;
const QByteArray DrawerPulse("\x1B\x70\x00\x19\xFA", 5);

// The drawer's day through the real windows, on a receipt printer on COM1 that is both the
// vouchers' and the reports' destination: the float, a sale in cash that opens the drawer, a
// count, a withdrawal, an opening of the drawer, and the close that counts the drawer again.
class CashierDrawerTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.write("Caixa01.ini", QStringLiteral("[Config]\r\nPrnStatus=Não\r\nPrnTipo=1\r\n"
                                                "AbrirGaveta=Sim\r\nPrnPorta=COM1\r\n"
                                                "DispositivoCOM1=tcp://127.0.0.1:%1\r\n")
                                     .arg(printer.port())
                                     .toLatin1());
        Start();
        Frm().Catalogue().ForgetLoaded();
        Frm().Catalogue().SaveProduct(QStringLiteral("Combo Lanche"), 17.0, QTime(9, 0));
        Frm().Catalogue().ForgetLoaded();
        // Every question is kept; the close is confirmed, any other answered by Enter.
        SetMessDlgHook([this](TMessageForm& form) {
            const QString text = form.findChild<QWidget*>("Message")->property("text").toString();
            asked << text;
            if (text.startsWith(QStringLiteral("Confirma o Fechamento")))
                return int(mrYes);
            form.show();
            QTest::keyClick(&form, Qt::Key_Return);
            const int result = form.isVisible() ? int(mrNone) : form.result();
            form.hide();
            return result;
        });
    }
    void TearDown() override
    {
        SetMessDlgHook(nullptr);
        AppFixture::TearDown();
    }
    QAction* Item(const char* name) { return Frm().PopupMenu()->findChild<QAction*>(name); }
    // Triggers the menu item, and in the window of type Window it opens runs use.
    template <typename Window>
    bool InWindow(const char* item, const std::function<void(Window&)>& use)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            Window* window = WaitForWindow<Window>();
            if (!window)
                return;
            ran = true;
            use(*window);
        });
        SetPrnDialogoAnswerForTesting(ChooseCom1);
        Item(item)->trigger();
        SetPrnDialogoAnswerForTesting(nullptr);
        return ran;
    }
    static void Type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // On page "Venda": F2, Enter on the combo at 17,00, F5, handed in "Dinheiro" of "Receber
    // Pagamento", Enter, and COM1 in the destination's dialog.
    void SellInCash(const QString& handed)
    {
        QApplication::setActiveWindow(&Frm());
        QTest::keyClick(Frm().EditDescricao(), Qt::Key_F2);
        QTableView* grid = Frm().GidProdutos();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_Return);
        ASSERT_EQ(Frm().TabVenda()->LblTotal()->text(), "Total da Venda: R$ 17,00");
        bool shown = false;
        QTimer::singleShot(0, grid, [&] {
            auto* dialog = WaitForWindow<TFrmReceber>();
            shown = dialog != nullptr;
            if (!dialog)
                return;
            QApplication::setActiveWindow(dialog);
            TRealEdit* cash = dialog->Edit(PaymentMethod::Dinheiro);
            QTest::keyClicks(cash, handed);
            EXPECT_EQ(dialog->LblSituacao()->text(), "Troco: R$ 3,00");
            QTest::keyClick(cash, Qt::Key_Return);
            if (dialog->isVisible()) // never leave the test waiting
                dialog->done(QDialog::Rejected);
        });
        SetPrnDialogoAnswerForTesting(ChooseCom1);
        QApplication::setActiveWindow(&Frm());
        QTest::keyClick(grid, Qt::Key_F5);
        SetPrnDialogoAnswerForTesting(nullptr);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(Frm().TabVenda()->Sale().IsEmpty()) << "the sale was recorded";
    }
    QList<QStringList> Prints(int count)
    {
        QList<QStringList> prints;
        for (const QByteArray& stream : printer.waitForStreams(count, 10000)) {
            QStringList lines = CodePageToWide(stream, CP_IBM860).split(QStringLiteral("\r\n"));
            for (QString& line : lines)
                line = line.trimmed();
            prints << lines;
        }
        return prints;
    }
    QVector<JournalEvent> DrawerLines()
    {
        QVector<JournalEvent> lines;
        for (const JournalEvent& e : Journal::Read(Frm().Catalogue().JournalFile(ClockNow())))
            if (e.kind == JournalKind::Suprimento || e.kind == JournalKind::Sangria ||
                e.kind == JournalKind::Contagem || e.kind == JournalKind::Gaveta)
                lines << e;
        return lines;
    }

    LoopbackSink printer;
    QStringList asked;
};

TEST_F(CashierDrawerTest, TheDrawersDayEndsInAClosingReportThatCountsIt)
{
    // The float: "Valor" has the focus; Enter records it and its slip prints.
    ASSERT_TRUE(InWindow<TFrmMovimentoCaixa>("SuprimentodeCaixa1", [](TFrmMovimentoCaixa& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Suprimento de Caixa"));
        EXPECT_TRUE(WaitFor([&w] { return w.EditValor()->hasFocus(); }));
        Type(w.EditValor(), QStringLiteral("100,00"));
        Type(w.EditObservacao(), QStringLiteral("troco do dia"));
        QTest::keyClick(w.EditObservacao(), Qt::Key_Return);
    }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    SellInCash(QStringLiteral("20,00"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // Escape records nothing.
    const qsizetype before = DrawerLines().size();
    ASSERT_TRUE(InWindow<TFrmMovimentoCaixa>("SangriadeCaixa1", [](TFrmMovimentoCaixa& w) {
        Type(w.EditValor(), QStringLiteral("30,00"));
        QTest::keyClick(w.EditValor(), Qt::Key_Escape);
    }));
    EXPECT_EQ(DrawerLines().size(), before);

    // A blind count: nothing in the window tells the 117,00 expected.
    ASSERT_TRUE(InWindow<TFrmContagem>("ContaraGaveta1", [](TFrmContagem& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Contar a Gaveta"));
        EXPECT_TRUE(WaitFor([&w] { return w.EditContado()->hasFocus(); }));
        for (const QLabel* label : w.findChildren<QLabel*>())
            EXPECT_FALSE(label->text().contains(QStringLiteral("117")))
                << label->text().toStdString();
        Type(w.EditContado(), QStringLiteral("117,00"));
        QTest::keyClick(w.EditContado(), Qt::Key_Return);
    }));

    // A withdrawal past the drawer is asked about, "Não" preselected: Enter keeps the window,
    // and nothing is recorded until the amount is one the drawer holds.
    ASSERT_TRUE(InWindow<TFrmMovimentoCaixa>("SangriadeCaixa1", [this](TFrmMovimentoCaixa& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Sangria de Caixa"));
        Type(w.EditValor(), QStringLiteral("500,00"));
        QTest::keyClick(w.EditValor(), Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_FALSE(asked[0].contains(QStringLiteral("117"))) << asked[0].toStdString();
        Type(w.EditValor(), QStringLiteral("50,00"));
        Type(w.EditObservacao(), QStringLiteral("ao cofre"));
        QTest::keyClick(w.EditValor(), Qt::Key_Return);
    }));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("A sangria é maior que o dinheiro que deve estar "
                                                 "na gaveta. Registrar a sangria assim mesmo?")}));

    Item("AbriraGaveta1")->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // The close: its count of 117,00 came before the withdrawal, so it counts again.
    asked.clear();
    ASSERT_TRUE(InWindow<TFrmContagem>("FecharoCaixa1", [](TFrmContagem& w) {
        Type(w.EditContado(), QStringLiteral("66,00"));
        QTest::keyClick(w.EditContado(), Qt::Key_Return);
    }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(asked.size(), 1);

    const QVector<JournalEvent> drawer = DrawerLines();
    ASSERT_EQ(drawer.size(), 5);
    const JournalKind kinds[] = {JournalKind::Suprimento, JournalKind::Contagem,
                                 JournalKind::Sangria, JournalKind::Gaveta, JournalKind::Contagem};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(drawer[i].kind, kinds[i]) << i;
        EXPECT_EQ(drawer[i].station, QStringLiteral("CAIXA01"));
        EXPECT_EQ(drawer[i].standing, JournalEvent::Standing::Good) << drawer[i].why.toStdString();
    }
    EXPECT_EQ(drawer[0].drawer.supplied, 100 * Real);
    EXPECT_EQ(drawer[0].detail, QStringLiteral("troco do dia"));
    EXPECT_EQ(drawer[2].drawer.withdrawn, 50 * Real);
    EXPECT_EQ(drawer[4].drawer.counted, 66 * Real);

    // On paper: the float's slip, the sale's pulse and voucher, the withdrawal's slip, the
    // drawer's pulse alone, the closing report.
    const QList<QByteArray> streams = printer.waitForStreams(6, 10000);
    ASSERT_EQ(streams.size(), 6);
    EXPECT_EQ(streams[1], DrawerPulse);
    EXPECT_EQ(streams[4], DrawerPulse);
    const QList<QStringList> prints = Prints(6);
    for (const QString& line :
         {QStringLiteral("SUPRIMENTO"), QStringLiteral("VALOR..............:           R$ 100,00"),
          QStringLiteral("ESTAÇÃO............:             CAIXA01"),
          QStringLiteral("DATA...............:          15/12/2026"),
          QStringLiteral("HORA...............:            10:20:30"),
          QStringLiteral("troco do dia"), QStringLiteral("ASSINATURA DO CAIXA")})
        EXPECT_TRUE(prints[0].contains(line)) << line.toStdString();
    EXPECT_TRUE(prints[2].contains(QStringLiteral("COMBO LANCHE")))
        << prints[2].join('\n').toStdString();
    for (const QString& line :
         {QStringLiteral("SANGRIA"), QStringLiteral("VALOR..............:            R$ 50,00"),
          QStringLiteral("ao cofre"), QStringLiteral("ASSINATURA DO CAIXA")})
        EXPECT_TRUE(prints[3].contains(line)) << line.toStdString();
    const QStringList& report = prints[5];
    const qsizetype at = report.indexOf(QStringLiteral("FORMAS DE PAGAMENTO"));
    ASSERT_GE(at, 0) << report.join('\n').toStdString();
    EXPECT_EQ(report.mid(at, 10).join('\n').toStdString(),
              (QStringList{QStringLiteral("FORMAS DE PAGAMENTO"), QStringLiteral("ESTAÇÃO CAIXA01"),
                           QStringLiteral("FUNDO..............:              100,00"),
                           QStringLiteral("VENDAS EM DINHEIRO.:               17,00"),
                           QStringLiteral("SANGRIAS...........:               50,00"),
                           QStringLiteral("DINHEIRO ESPERADO..:               67,00"),
                           QStringLiteral("DINHEIRO CONTADO...:               66,00"),
                           QStringLiteral("DIFERENÇA..........:          1,00 FALTA"),
                           QStringLiteral("GAVETA ABERTA SEM VENDA:               1"),
                           QStringLiteral("PIX................:                0,00")})
                  .join('\n')
                  .toStdString())
        << report.join('\n').toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("FECHAMENTO DE CAIXA Nº 0001")));
}

// With no count needed (nothing moved the cash since the last count), the close asks nothing
// more; a station whose printer has no drawer is told so, and nothing is recorded.
TEST_F(CashierDrawerTest, TheCloseAsksNoCountOfACountedDrawerAndAFileOpensNoDrawer)
{
    ASSERT_TRUE(InWindow<TFrmContagem>("ContaraGaveta1", [](TFrmContagem& w) {
        Type(w.EditContado(), QStringLiteral("0"));
        QTest::keyClick(w.EditContado(), Qt::Key_Return);
    }));
    bool counted = false;
    QTimer::singleShot(
        0, [&counted] { counted = WaitForWindow<TFrmContagem>(std::chrono::milliseconds(0)); });
    SetPrnDialogoAnswerForTesting(ChooseCom1);
    Item("FecharoCaixa1")->trigger();
    SetPrnDialogoAnswerForTesting(nullptr);
    EXPECT_FALSE(counted);
    EXPECT_EQ(DrawerLines().size(), 1) << "one count, none at the close";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta=FILE\r\n");
    const qsizetype lines = DrawerLines().size();
    Item("AbriraGaveta1")->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("A gaveta não abriu")))
        << errors[0].toStdString();
    EXPECT_EQ(DrawerLines().size(), lines);
}

} // namespace
