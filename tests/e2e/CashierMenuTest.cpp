#include "AppFixture.h"
#include "LoopbackSink.h"
#include "VoucherText.h"
#include "common/Clock.h"
#include "common/CodePage.h"
#include "common/widgets/MessDlgs.h"
#include "common/widgets/TMessageForm.h"
#include "printui/PrnDialogo.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The popup menu's prints, through the real windows to a network printer on COM1, which
// receives code page 860.
class CashierMenuTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        dir.copyData("e2e/Produtos.xml", "Produtos.xml");
        dir.write("Caixa01.ini",
                  QStringLiteral("[Config]\r\nDispositivoCOM1=tcp://127.0.0.1:%1\r\n")
                      .arg(printer.port())
                      .toLatin1());
        Start();
    }
    QAction* Item(const char* name) { return Frm().PopupMenu()->findChild<QAction*>(name); }
    void Choose(const char* name)
    {
        SetPrnDialogoAnswerForTesting(ChooseCom1);
        Item(name)->trigger();
        SetPrnDialogoAnswerForTesting(nullptr);
    }
    // The lines of the last of count prints the printer received.
    QStringList LastPrint(int count)
    {
        const QList<QByteArray> streams = printer.waitForStreams(count, 10000);
        if (streams.size() < count)
            return {};
        return CodePageToWide(streams.last(), CP_IBM860).split(QStringLiteral("\r\n"));
    }
    // Another cashier issues five vouchers of the second product, times times, which this
    // window has not shown yet; the name of the month's journal they are written to.
    QString IssueElsewhere(int times)
    {
        ProductCatalogue other;
        other.Open(dir.file("Produtos.xml"));
        for (int i = 0; i < times; ++i) {
            const auto numbers = other.Reserve(other.DataSet().RefAt(1), 5);
            other.RecordOutcome(numbers.vouchers, 5, QString(), false);
        }
        return QFileInfo(other.JournalFile(ClockNow())).fileName();
    }

    LoopbackSink printer;
};

TEST_F(CashierMenuTest, TheMenuKeepsTheResetFirstAndOffersThePrintsAfterASeparator)
{
    QStringList texts;
    for (QAction* action : Frm().PopupMenu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(
        texts,
        (QStringList{
            "Zerar os Contadores", "Fechar o Caixa", "-", QStringLiteral("Imprimir Relatório"),
            QStringLiteral("Reimprimir Última Ficha"), QStringLiteral("Reimprimir Fichas…"),
            QStringLiteral("Imprimir Página de Teste"), QStringLiteral("Baixa de Fichas…"), "-",
            QStringLiteral("Suprimento de Caixa…"), QStringLiteral("Sangria de Caixa…"),
            QStringLiteral("Contar a Gaveta…"), QStringLiteral("Abrir a Gaveta")}));
}

TEST_F(CashierMenuTest, TheSecondCopyIsTheLastVoucherOfThisStationAndTakesNoNumber)
{
    EXPECT_FALSE(Item("ReimprimirUltimaFicha1")->isEnabled());
    IssueThroughWindows(*this, 0, "2", ChooseCom1);
    ASSERT_TRUE(Item("ReimprimirUltimaFicha1")->isEnabled());
    Choose("ReimprimirUltimaFicha1");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QStringList lines = LastPrint(3);
    const QString rule(40, u'=');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{rule, QString(11, u' ') + "QUORVEL'S SOFTWARE" + QString(11, u' '),
                           QStringLiteral("        VALE N°: 00043 - 002/002        "),
                           QStringLiteral("             *** 2ª VIA ***             "), rule}));
    EXPECT_TRUE(lines.contains("PASTEL"));
    EXPECT_EQ(Data().Value(0, ProductField::Contador), 43);
    EXPECT_TRUE(dir.read("Produtos.xml").contains("Contador=\"43\""));

    // Later, with another company typed and the price ticked, the copy is still the voucher
    // as it printed: its company, no price, its date and time.
    SetFixedClock(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    Frm().EditEmpresa()->setText(QStringLiteral("Outra Loja"));
    Frm().ChkImprPreco()->setChecked(true);
    Choose("ReimprimirUltimaFicha1");
    const QStringList later = LastPrint(4);
    ASSERT_GE(later.size(), 6);
    EXPECT_EQ(later.mid(0, 5), lines.mid(0, 5));
    EXPECT_TRUE(later.contains("PASTEL")) << later.join('\n').toStdString();
    EXPECT_TRUE(later.contains("Data: 15/12/2026         Horas: 10:20:30"))
        << later.join('\n').toStdString();
}

TEST_F(CashierMenuTest, TheReportCoversEveryStationAndChangesNoCounter)
{
    IssueElsewhere(1);
    const QByteArray before = dir.read("Produtos.xml");

    Choose("ImprimirRelatorio1");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList lines = LastPrint(1);
    EXPECT_TRUE(lines.contains(QStringLiteral("           RELATÓRIO DE FICHAS          ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("PÃO DE QUEIJO MAÇÃ CAFÉ CRèME           ")));
    EXPECT_TRUE(lines.contains("5 x 4,50...........:               22,50"));
    EXPECT_TRUE(lines.contains("TOTAL DE FICHAS....:                   5"));
    EXPECT_TRUE(lines.contains("TOTAL..............:            R$ 22,50"));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], "\x1bm") << "the paper is cut after the report";
    EXPECT_EQ(dir.read("Produtos.xml"), before);
}

TEST_F(CashierMenuTest, TheTestPageShowsTheRulerAndTheLetters)
{
    Choose("ImprimirPaginaTeste1");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList lines = LastPrint(1);
    EXPECT_TRUE(lines.contains("1234567890123456789012345678901234567890"));
    EXPECT_TRUE(lines.contains(QStringLiteral("ÁÀÂÃÉÊÍÓÔÕÚÇ áàâãéêíóôõúç ºª°")));
    EXPECT_TRUE(lines.contains("Porta: COM1"));
}

// Page "Empresa" is made when first shown: what the settings hold prints before that, and the
// page then shows it.
TEST_F(CashierMenuTest, TheSavedCompanyPrintsThoughItsPageWasNeverShown)
{
    Stop();
    dir.write("Caixa01.ini", QStringLiteral("[Config]\r\nDispositivoCOM1=tcp://127.0.0.1:%1\r\n"
                                            "Empresa=Cantina do Porto\r\nImprPreco=Sim\r\n")
                                 .arg(printer.port())
                                 .toLatin1());
    Start();
    ASSERT_TRUE(Frm().TabEmpresa()->findChildren<QLineEdit*>().isEmpty())
        << "the page is made before it is shown";
    Choose("ImprimirPaginaTeste1");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(LastPrint(1).join('\n').contains("CANTINA DO PORTO")) << "in the page's head";
    Frm().PageControl()->setCurrentWidget(Frm().TabEmpresa());
    EXPECT_EQ(Frm().EditEmpresa()->text(), "Cantina do Porto");
    EXPECT_TRUE(Frm().ChkImprPreco()->isChecked());
}

TEST_F(CashierMenuTest, CancellingTheDestinationPrintsNothing)
{
    SetPrnDialogoAnswerForTesting([](TFrmPrnDialogo&) { return false; });
    Item("ImprimirRelatorio1")->trigger();
    Item("ImprimirPaginaTeste1")->trigger();
    SetPrnDialogoAnswerForTesting(nullptr);
    EXPECT_TRUE(printer.streamsSoFar().isEmpty());
}

TEST_F(CashierMenuTest, NoCloseOfACatalogueThatCouldNotBeRead)
{
    Stop();
    dir.write("Produtos.xml", "<?xml version=\"1.0\"?><DATAPACKET><METADATA>");
    errors.clear();
    Start();
    ASSERT_EQ(errors.size(), 1);
    Choose("FecharoCaixa1");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].contains("Produtos.xml")) << errors[1].toStdString();
    EXPECT_TRUE(printer.streamsSoFar().isEmpty()) << "a day that cannot close";
}

// A line a hand or a program mangled stays out of the close's totals: the close says how many
// and which before it closes, "Não" first, and a "Não" closes nothing.
TEST_F(CashierMenuTest, ACloseOverLinesThatCannotBeReadAsksFirstAndNaoClosesNothing)
{
    const QString journal = IssueElsewhere(2);
    // The first sale's print made unreadable; the reservation after it then fails its check.
    QList<QByteArray> lines = dir.read(journal).split('\n');
    lines[2] = "15/12/2026;10:20:30;CAIXA01;Impresso;101010200;P\xC3\xA3o;4.50.0\r";
    dir.write(journal, lines.join('\n'));

    QStringList asked;
    QList<int> answers;
    SetMessDlgHook([&](TMessageForm& form) {
        asked << form.findChild<QLabel*>("Message")->text();
        EXPECT_EQ(form.DefaultButton()->objectName(), "No");
        return answers.isEmpty() ? mrNo : answers.takeFirst();
    });
    answers = {mrYes, mrNo};
    Choose("FecharoCaixa1");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith("Confirma o Fechamento do Caixa?")) << asked[0].toStdString();
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral(
        "Há 2 linhas do movimento que não podem ser lidas; elas ficarão fora do fechamento. "
        "Fechar assim mesmo?")))
        << asked[1].toStdString();
    EXPECT_TRUE(asked[1].contains(
        QStringLiteral("linha 3 de Movimento-2026-12.csv: linha ilegível ou incompleta")))
        << asked[1].toStdString();
    EXPECT_TRUE(printer.waitForStreams(1, 300).isEmpty()) << "\"Não\" prints nothing";
    EXPECT_TRUE(dir.read("Produtos.xml").contains("Contador=\"10\"")) << "and closes nothing";
    EXPECT_FALSE(dir.read(journal).contains(";Fechamento;"));

    asked.clear();
    answers = {mrYes, mrYes};
    Choose("FecharoCaixa1");
    SetMessDlgHook(nullptr);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(dir.read("Produtos.xml").contains("Contador=\"0\""));
    const QStringList closing = LastPrint(1);
    EXPECT_TRUE(closing.contains(QStringLiteral("       FECHAMENTO DE CAIXA Nº 0001      ")));
    EXPECT_TRUE(closing.contains("TOTAL..............:            R$ 22,50"))
        << "the sale that can be read" << closing.join('\n').toStdString();
    EXPECT_FALSE(closing.filter(QStringLiteral("ATENÇÃO: MOVIMENTO ALTERADO")).isEmpty());
}

// A power cut that tore the last line is no line of another hand: the close does not count it
// among the lines that cannot be read. What the torn outcome was to say is asked as the
// vouchers left unconfirmed, and the closing report names the line.
TEST_F(CashierMenuTest, ACloseAfterATornLastLineAsksOfItsVouchersNotOfUnreadableLines)
{
    const QString journal = IssueElsewhere(2);
    QByteArray bytes = dir.read(journal);
    const qsizetype lastLine = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    bytes.truncate(lastLine + (bytes.size() - lastLine) / 2);
    dir.write(journal, bytes);

    QStringList asked;
    SetMessDlgHook([&](TMessageForm& form) {
        asked << form.findChild<QLabel*>("Message")->text();
        return mrYes;
    });
    Choose("FecharoCaixa1");
    SetMessDlgHook(nullptr);
    ASSERT_EQ(asked.size(), 1) << asked.join("\n---\n").toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Há 5 fichas não confirmadas pela impressora")))
        << asked[0].toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList closing = LastPrint(1);
    EXPECT_TRUE(closing.contains("TOTAL..............:            R$ 22,50"))
        << closing.join('\n').toStdString();
    EXPECT_FALSE(closing.filter(QStringLiteral("GRAVAÇÃO INTERROMPIDA")).isEmpty());
    EXPECT_TRUE(closing.filter(QStringLiteral("MOVIMENTO ALTERADO")).isEmpty());
}

} // namespace
