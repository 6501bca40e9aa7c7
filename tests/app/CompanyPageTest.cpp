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

} // namespace
