#include "app/CashierDocuments.h"

#include "TempAppDir.h"
#include "app/VoucherIssue.h"
#include "common/Clock.h"
#include "print/TMemoPrint.h"

#include <gtest/gtest.h>

// Readable failures: gtest prints a QString as its characters.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class CashierDocuments : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
        dir.write("Caixa01.ini", QStringLiteral("[Config]\r\nNumCol=%1\r\nVisualizar=Não\r\n")
                                     .arg(GetParam())
                                     .toLatin1());
    }
    void TearDown() override { SetFixedClock(QDateTime()); }
    int Width() const { return GetParam(); }
    // A receipt centres a text with the same spaces before and after it, the surplus of
    // an odd length on the left.
    QString Centred(const QString& text) const
    {
        const QString pad(Width() / 2 - text.size() / 2, u' ');
        return (pad + text + pad).left(Width());
    }
    QStringList Head(const QString& number) const
    {
        const QString rule(Width(), u'=');
        return {rule, Centred(QStringLiteral("PASTELARIA SÃO JOÃO")), Centred(number), rule,
                QString()};
    }
    QStringList Footer() const
    {
        const QString rule(Width(), u'=');
        return {QString(), rule, Centred("CAIXA01"),
                "Data: 15/12/2026" + QString(Width() - 31, u' ') + "Horas: 10:20:30", rule};
    }

    TempAppDir dir;
};

TEST_P(CashierDocuments, TheReportListsEveryProductWithExactAmountsAndTotals)
{
    const QVector<ReportProduct> products = {
        {QStringLiteral("Pastel"), 65000, 41},
        {QStringLiteral("Pão de Queijo Maçã Café Crème"), 12345000, 1000}, // thousands
        {QStringLiteral("Caldo de Cana"), 50, 3}, // 0,005 each: 0,01 shown, 0,015 rounds up
        {QStringLiteral("Refrigerante"), 49900, 0},
    };
    TMemoPrint document;
    document.SetSignature(false);
    BuildCounterReport(document, products, QStringLiteral("Pastelaria São João"));

    const QStringList body40 = {
        "PASTEL                                  ",
        "41 x 6,50..........:              266,50",
        QStringLiteral("PÃO DE QUEIJO MAÇÃ CAFÉ CRèME           "),
        "1.000 x 1.234,50...:        1.234.500,00",
        "CALDO DE CANA                           ",
        "3 x 0,01...........:                0,02",
        "REFRIGERANTE                            ",
        "0 x 4,99...........:                0,00",
        "----------------------------------------",
        "TOTAL DE FICHAS....:               1.044",
        "TOTAL..............:     R$ 1.234.766,52",
    };
    const QStringList body48 = {
        "PASTEL                                          ",
        "41 x 6,50..............:                  266,50",
        QStringLiteral("PÃO DE QUEIJO MAÇÃ CAFÉ CRèME                   "),
        "1.000 x 1.234,50.......:            1.234.500,00",
        "CALDO DE CANA                                   ",
        "3 x 0,01...............:                    0,02",
        "REFRIGERANTE                                    ",
        "0 x 4,99...............:                    0,00",
        "------------------------------------------------",
        "TOTAL DE FICHAS........:                   1.044",
        "TOTAL..................:         R$ 1.234.766,52",
    };
    QStringList expected = Head(QStringLiteral("RELATÓRIO DE FICHAS"));
    expected << (Width() == 40 ? body40 : body48);
    expected << Footer();
    EXPECT_EQ(document.Lines(), expected);
}

TEST_P(CashierDocuments, TheTestPageRulerIsAsWideAsThePage)
{
    TMemoPrint document;
    TPrnDialogoResult port;
    port.PrinterType = tiDireta;
    port.Port = QStringLiteral("COM1");
    BuildTestPage(document, QStringLiteral("Pastelaria São João"), port);
    const QStringList lines = document.Lines();
    EXPECT_EQ(lines.mid(0, 5), Head(QStringLiteral("PÁGINA DE TESTE")));
    const QString ruler = Width() == 40 ? "1234567890123456789012345678901234567890"
                                        : "123456789012345678901234567890123456789012345678";
    EXPECT_TRUE(lines.contains(ruler)) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("NumCol: %1").arg(Width())));
    EXPECT_TRUE(lines.contains("Porta: COM1"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Código de página: 860")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ÁÀÂÃÉÊÍÓÔÕÚÇ áàâãéêíóôõúç ºª°")));
    const qsizetype large = lines.indexOf("TAMANHOFONTE14");
    ASSERT_GE(large, 0);
    EXPECT_FALSE(lines[large + 1].isEmpty());
    EXPECT_EQ(lines[large + 2], "TAMANHOFONTE08");
    EXPECT_EQ(lines.mid(lines.size() - 5), Footer());
}

TEST_P(CashierDocuments, ASecondCopyIsTheSameVoucherMarkedUnderItsNumber)
{
    VoucherJob job;
    job.produto = QStringLiteral("Pastel");
    job.firstNumber = 42;
    job.quantity = 3;
    job.empresa = QStringLiteral("Pastelaria São João");
    TMemoPrint first, second;
    BuildVoucher(first, job, 43, 2);
    BuildVoucher(second, job, 43, 2, true);

    QStringList expected = first.Lines();
    ASSERT_EQ(expected[2], Centred(QStringLiteral("VALE N°: 00043 - 002/003")));
    expected.insert(3, Centred(QStringLiteral("*** 2ª VIA ***")));
    EXPECT_EQ(second.Lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(Widths, CashierDocuments, ::testing::Values(40, 48));

} // namespace
