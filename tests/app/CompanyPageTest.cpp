#include "AppFixture.h"
#include "common/AtomicFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using CompanyPageTest = AppFixture;

TEST_F(CompanyPageTest, OnlyAStored48SelectsFortyEightColumns)
{
    const struct
    {
        QByteArray stored;
        const char* expected;
    } cases[] = {{"48", "48 Colunas"}, {"40", "40 Colunas"}, {"0", "40 Colunas"},
                 {"47", "40 Colunas"}, {"", "40 Colunas"},   {"abc", "40 Colunas"}};
    for (const auto& c : cases) {
        // The file must be written before Start, and each value gets a run of its own. The price
        // setting beside it shows that an odd column count doesn't disturb the other keys.
        dir.write("Caixa01.ini", "[Config]\r\nNumCol=" + c.stored + "\r\nImprPreco=Sim\r\n");
        Start();
        EXPECT_EQ(Frm().CbxColunas()->currentText(), c.expected) << c.stored.constData();
        EXPECT_TRUE(Frm().ChkImprPreco()->isChecked());
        Stop();
    }
}

TEST_F(CompanyPageTest, SavedSettingsSurviveARestart)
{
    Start();
    Frm().PageControl()->setCurrentWidget(Frm().TabEmpresa());
    Frm().EditEmpresa()->setText(QStringLiteral("Pastelaria São Jorge"));
    Frm().CbxColunas()->setCurrentIndex(1);
    Frm().ChkImprPreco()->setChecked(true);
    QTest::mouseClick(Frm().BtnGravarConf(), Qt::LeftButton);
    EXPECT_EQ(Frm().PageControl()->currentWidget(), Frm().TabCadastro());
    // The comparison is byte for byte: CRLF line ends, this key order, and ã as the single Latin-1
    // byte E3.
    EXPECT_EQ(dir.read("Caixa01.ini"),
              "[Config]\r\nNumCol=48\r\nEmpresa=Pastelaria S\xE3o Jorge\r\nImprPreco=Sim\r\n");
    Restart();
    EXPECT_EQ(Frm().EditEmpresa()->text(), QStringLiteral("Pastelaria São Jorge"));
    EXPECT_EQ(Frm().CbxColunas()->currentText(), "48 Colunas");
    EXPECT_TRUE(Frm().ChkImprPreco()->isChecked());
}

TEST_F(CompanyPageTest, AnEmptySavedNameReadsAsTheDefault)
{
    Start();
    Frm().EditEmpresa()->clear();
    QTest::mouseClick(Frm().BtnGravarConf(), Qt::LeftButton);
    EXPECT_TRUE(dir.read("Caixa01.ini").contains("Empresa=\r\n"));
    Restart();
    EXPECT_EQ(Frm().EditEmpresa()->text(), "QUORVEL'S Software");
}

TEST_F(CompanyPageTest, AFailedWriteIsShownAndThePageStays)
{
    Start();
    Frm().PageControl()->setCurrentWidget(Frm().TabEmpresa());
    SetAtomicFaultHook([](AtomicStep step) { return step == AtomicStep::Commit; });
    QTest::mouseClick(Frm().BtnGravarConf(), Qt::LeftButton);
    SetAtomicFaultHook(nullptr);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Não foi possível gravar as configurações em " +
                                     dir.file("Caixa01.ini") + "\n"))
        << errors[0].toStdString();
    EXPECT_EQ(Frm().PageControl()->currentWidget(), Frm().TabEmpresa());
}

// The shop's PIX account and the sale's two choices, saved by the same "Gravar"; a key cleared
// later is written empty, not left behind.
TEST_F(CompanyPageTest, ThePixAccountAndTheSaleChoicesAreSavedAndCleared)
{
    Start();
    EXPECT_FALSE(Frm().ChkComprovanteVenda()->isChecked());
    EXPECT_FALSE(Frm().ChkAbrirGaveta()->isChecked());
    Frm().PageControl()->setCurrentWidget(Frm().TabEmpresa());
    Frm().EditChavePix()->setText(QStringLiteral(" 529.982.247-25 "));
    Frm().EditRecebedorPix()->setText(QStringLiteral("Cantina São José"));
    Frm().EditCidadePix()->setText(QStringLiteral("Taubaté"));
    Frm().ChkComprovanteVenda()->setChecked(true);
    Frm().ChkAbrirGaveta()->setChecked(true);
    QTest::mouseClick(Frm().BtnGravarConf(), Qt::LeftButton);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(dir.read("Caixa01.ini"),
              "[Config]\r\nNumCol=40\r\nEmpresa=QUORVEL'S Software\r\nImprPreco=N\xE3o\r\n"
              "ChavePix=529.982.247-25\r\nRecebedorPix=Cantina S\xE3o Jos\xE9\r\n"
              "CidadePix=Taubat\xE9\r\nComprovanteVenda=Sim\r\nAbrirGaveta=Sim\r\n");
    Restart();
    EXPECT_EQ(Frm().EditChavePix()->text(), "529.982.247-25");
    EXPECT_EQ(Frm().EditRecebedorPix()->text(), QStringLiteral("Cantina São José"));
    EXPECT_EQ(Frm().EditCidadePix()->text(), QStringLiteral("Taubaté"));
    EXPECT_TRUE(Frm().ChkComprovanteVenda()->isChecked());
    EXPECT_TRUE(Frm().ChkAbrirGaveta()->isChecked());

    Frm().EditChavePix()->clear();
    Frm().ChkAbrirGaveta()->setChecked(false);
    QTest::mouseClick(Frm().BtnGravarConf(), Qt::LeftButton);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QByteArray saved = dir.read("Caixa01.ini");
    EXPECT_TRUE(saved.contains("ChavePix=\r\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("AbrirGaveta=N\xE3o\r\n")) << saved.constData();
}

// A key that is no key of its kind, or one no code can be made of, is refused with the reason
// and nothing of the page is saved, the company's name typed with it neither.
TEST_F(CompanyPageTest, AKeyThatCannotBePaidToSavesNothing)
{
    const struct
    {
        const char* key;
        const char* name;
        const char* city;
        const char* says;
    } cases[] = {
        {"123.456.789-00", "Cantina", "Taubate", "CPF inválido"},
        {"loja@", "Cantina", "Taubate", "E-mail inválido"},
        {"12345", "Cantina", "Taubate", "Chave PIX não reconhecida"},
        {"loja@exemplo.com.br", "", "Taubate", "Falta o nome do recebedor"},
        {"loja@exemplo.com.br", "Cantina", "", "Falta a cidade do recebedor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The window's place is written at the end of each run.
        dir.write("Caixa01.ini", "[Config]\r\nEmpresa=Cantina\r\n");
        errors.clear();
        Start();
        Frm().PageControl()->setCurrentWidget(Frm().TabEmpresa());
        Frm().EditEmpresa()->setText(QStringLiteral("Outro Nome"));
        Frm().EditChavePix()->setText(QString::fromUtf8(c.key));
        Frm().EditRecebedorPix()->setText(QString::fromUtf8(c.name));
        Frm().EditCidadePix()->setText(QString::fromUtf8(c.city));
        QTest::mouseClick(Frm().BtnGravarConf(), Qt::LeftButton);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.says))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].endsWith(QStringLiteral("Nenhuma configuração foi gravada.")))
            << errors[0].toStdString();
        EXPECT_EQ(dir.read("Caixa01.ini"), "[Config]\r\nEmpresa=Cantina\r\n");
        EXPECT_EQ(Frm().PageControl()->currentWidget(), Frm().TabEmpresa());
        Stop();
    }
}

} // namespace
