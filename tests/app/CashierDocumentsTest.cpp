#include "app/CashierDocuments.h"

#include "TempAppDir.h"
#include "app/VoucherIssue.h"
#include "common/Clock.h"
#include "print/TMemoPrint.h"
#include "settings/Settings.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// Readable failures: gtest prints a QString as its characters.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The test parameter is the paper width in columns. It goes into the settings file and into the
// expected lines, so both must come from GetParam.
class CashierDocuments : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        SetFixedClock(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30)));
        // The settings are written as Latin-1, which makes the ã of Não a single byte; UTF-8 would
        // make it two.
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
        // Both halves are rounded down, so an odd text gets one space too many and left() cuts it
        // from the end. RELATÓRIO DE FICHAS has 19 characters: at width 40 the pad is 20 - 9 = 11,
        // the sum 41, and the cut leaves 11 spaces before and 10 after.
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
        // The date part takes 16 characters and the time part 15, so the gap of Width() - 31 fills
        // the line: 9 spaces at 40 columns, 17 at 48.
        return {QString(), rule, Centred("CAIXA01"),
                "Data: 15/12/2026" + QString(Width() - 31, u' ') + "Horas: 10:20:30", rule};
    }

    TempAppDir dir;
};

// The totals are summed from the sales, so a test can't give a period whose totals disagree with
// its rows. Unprinted numbers, resets and reprints are left for the test to add, and they don't
// change the totals.
CashierPeriod Period(const QVector<PeriodSales>& sales)
{
    CashierPeriod period;
    period.from = QDateTime(QDate(2026, 12, 15), QTime(8, 2));
    period.to = QDateTime(QDate(2026, 12, 15), QTime(18, 40));
    period.sales = sales;
    for (const PeriodSales& sale : sales) {
        period.vouchers += sale.vouchers;
        period.amount += sale.amount;
    }
    return period;
}

TEST_P(CashierDocuments, TheReportListsEveryProductWithExactAmountsAndTotals)
{
    // Amounts count ten-thousandths: 65000 is 6,50, and 41 of them make 2665000, shown as 266,50.
    // A thousand times 12345000 exceeds 32 bits, hence the LL. The exact sum is 12347665150, or
    // 1.234.766,515, which appears as 1.234.766,52.
    const CashierPeriod period = Period({
        {"CAIXA01", true, 1, QStringLiteral("Pastel"), 65000, 41, 41 * 65000},
        {"CAIXA01", true, 2, QStringLiteral("Pão de Queijo Maçã Café Crème"), 12345000, 1000,
         1000 * 12345000LL}, // thousands
        {"CAIXA01", true, 3, QStringLiteral("Caldo de Cana"), 50, 3,
         150}, // 0,005 each: 0,01 shown, 0,015 rounds up
    });
    TMemoPrint document;
    document.SetSignature(false);
    BuildPeriodReport(document, period, QStringLiteral("Pastelaria São João"));

    // The lines are compared whole, so trailing spaces count. Names are expected in capitals,
    // except that the è of Crème stays as it is.
    const QStringList body40 = {
        "De 15/12/2026 08:02 a 15/12/2026 18:40  ",
        "",
        QStringLiteral("ESTAÇÃO CAIXA01                         "),
        "PASTEL                                  ",
        "41 x 6,50..........:              266,50",
        QStringLiteral("PÃO DE QUEIJO MAÇÃ CAFÉ CRèME           "),
        "1.000 x 1.234,50...:        1.234.500,00",
        "CALDO DE CANA                           ",
        "3 x 0,01...........:                0,02",
        "SUBTOTAL CAIXA01...:        1.234.766,52",
        "----------------------------------------",
        "TOTAL DE FICHAS....:               1.044",
        "TOTAL..............:     R$ 1.234.766,52",
    };
    const QStringList body48 = {
        "De 15/12/2026 08:02 a 15/12/2026 18:40          ",
        "",
        QStringLiteral("ESTAÇÃO CAIXA01                                 "),
        "PASTEL                                          ",
        "41 x 6,50..............:                  266,50",
        QStringLiteral("PÃO DE QUEIJO MAÇÃ CAFÉ CRèME                   "),
        "1.000 x 1.234,50.......:            1.234.500,00",
        "CALDO DE CANA                                   ",
        "3 x 0,01...............:                    0,02",
        "SUBTOTAL CAIXA01.......:            1.234.766,52",
        "------------------------------------------------",
        "TOTAL DE FICHAS........:                   1.044",
        "TOTAL..................:         R$ 1.234.766,52",
    };
    QStringList expected = Head(QStringLiteral("RELATÓRIO DE FICHAS"));
    expected << (Width() == 40 ? body40 : body48);
    expected << Footer();
    EXPECT_EQ(document.Lines(), expected);
}

TEST_P(CashierDocuments, TheReportShowsEachStationAndListsTheUnprintedNumbersApart)
{
    CashierPeriod period = Period({
        {"CAIXA01", {true, 1, QStringLiteral("Pastel"), 42500}, 3, 127500},
        {"CAIXA02", {true, 1, QStringLiteral("Pastel"), 42500}, 1, 42500},
    });
    using Reason = UnprintedNumbers::Reason;
    const VoucherProduct pastel{true, 1, "Pastel", 42500};
    period.unprinted = {{Reason::Cancelled, period.from, "CAIXA01", pastel, 45, 46, ""},
                        {Reason::Unconfirmed, period.from, "CAIXA02", pastel, 48, 48, ""},
                        {Reason::NoRecord, period.from, "CAIXA02", pastel, 49, 50, ""}};
    JournalEvent reset;
    reset.when = QDateTime(QDate(2026, 12, 15), QTime(14, 5));
    reset.station = "CAIXA02";
    period.resets = {reset};
    period.reprints = 2;
    TMemoPrint document;
    BuildPeriodReport(document, period, QStringLiteral("Pastelaria São João"));
    // Leaders and padding differ with the width; the order and the figures do not.
    QStringList lines = document.Lines();
    for (QString& line : lines)
        line.remove(QRegularExpression(QStringLiteral("[. ]")));
    const QStringList body = {
        QStringLiteral("ESTAÇÃOCAIXA01"),
        "PASTEL",
        "3x4,25:12,75",
        "SUBTOTALCAIXA01:12,75",
        "",
        QStringLiteral("ESTAÇÃOCAIXA02"),
        "PASTEL",
        "1x4,25:4,25",
        "SUBTOTALCAIXA02:4,25",
        QString(Width(), u'-'),
        "TOTALDEFICHAS:4",
        "TOTAL:R$17,00",
        QString(Width(), u'-'),
        QStringLiteral("NÃOIMPRESSAS(FORADOTOTAL)"),
        "PASTEL-CAIXA01",
        "00045a00046:CANCELADA",
        "PASTEL-CAIXA02",
        QStringLiteral("00048:NÃOCONFIRMADA"),
        "PASTEL-CAIXA02",
        "00049a00050:SEMREGISTRO",
        QString(Width(), u'-'),
        "ZERADOEM15/12/202614:05-CAIXA02",
        QStringLiteral("2ªVIAS:2"),
    };
    const qsizetype start = lines.indexOf(QStringLiteral("ESTAÇÃOCAIXA01"));
    ASSERT_GE(start, 0);
    EXPECT_EQ(lines.mid(start, body.size()), body);
}

// Why a line of the journal is out of the total is read whole: it goes on to the next lines,
// broken between words, never cut at the paper's edge.
TEST_P(CashierDocuments, TheReasonOfAnAlteredLineWrapsBetweenWords)
{
    const QString longWord = QString(Width() + 7, u'x');
    const QStringList reasons = {
        QStringLiteral("verificação não confere (linha alterada, incluída ou removida)"),
        QStringLiteral("linha ilegível ou incompleta"),
        QStringLiteral("antes ") + longWord + QStringLiteral(" depois"),
    };
    CashierPeriod period = Period({});
    for (const QString& why : reasons) {
        JournalEvent e;
        e.file = QStringLiteral("Movimento-2026-12.csv");
        e.line = 57;
        e.why = why;
        period.altered << e;
    }
    TMemoPrint document;
    BuildPeriodReport(document, period, QStringLiteral("Pastelaria São João"));
    const QStringList lines = document.Lines();
    const qsizetype title =
        lines.indexOf(QStringLiteral("ATENÇÃO: MOVIMENTO ALTERADO").leftJustified(Width(), u' '));
    ASSERT_GE(title, 0) << lines.join('\n').toStdString();
    qsizetype at = title + 2;
    for (const QString& why : reasons) {
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++].trimmed(), "LINHA 57 DE MOVIMENTO-2026-12.CSV");
        QStringList pieces;
        while (at < lines.size() && lines[at].startsWith(QStringLiteral("  ")) &&
               !lines[at].trimmed().isEmpty()) {
            EXPECT_EQ(lines[at].size(), Width()) << lines[at].toStdString();
            pieces << lines[at++].trimmed();
        }
        EXPECT_EQ(pieces.size() > 1, why.size() + 2 > Width()) << why.toStdString();
        // A word that fits a line is never broken; a longer one is cut at the line's end.
        const QString joined = pieces.join(u' ');
        EXPECT_EQ(QString(joined).remove(u' '), QString(why).remove(u' ')) << joined.toStdString();
        if (!why.contains(longWord)) {
            EXPECT_EQ(joined, why);
        }
    }
}

TEST_P(CashierDocuments, TheTestPageRulerIsAsWideAsThePage)
{
    TMemoPrint document;
    TPrnDialogoResult port;
    port.PrinterType = tiDireta;
    port.Port = QStringLiteral("COM1");
    BuildTestPage(document, QStringLiteral("Pastelaria São João"), port, "Sem papel");
    const QStringList lines = document.Lines();
    EXPECT_EQ(lines.mid(0, 5), Head(QStringLiteral("PÁGINA DE TESTE")));
    const QString ruler = Width() == 40 ? "1234567890123456789012345678901234567890"
                                        : "123456789012345678901234567890123456789012345678";
    // contains() on the list matches a whole line, so a ruler one digit too long or too short
    // fails.
    EXPECT_TRUE(lines.contains(ruler)) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("NumCol: %1").arg(Width())));
    EXPECT_TRUE(lines.contains("Porta: COM1"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Código de página: 860")));
    EXPECT_TRUE(lines.contains("Estado da impressora: Sem papel"));
    EXPECT_TRUE(lines.contains(QStringLiteral("ÁÀÂÃÉÊÍÓÔÕÚÇ áàâãéêíóôõúç ºª°")));
    // The sample in the large size must have text between its own label and the label of the next
    // size.
    const qsizetype large = lines.indexOf("TAMANHOFONTE14");
    ASSERT_GE(large, 0);
    EXPECT_FALSE(lines[large + 1].isEmpty());
    EXPECT_EQ(lines[large + 2], "TAMANHOFONTE08");
    EXPECT_EQ(lines.mid(lines.size() - 5), Footer());
}

// The page says where the port's bytes really went, the settings' device or the system's.
TEST_P(CashierDocuments, TheTestPageNamesWhereThePortGoes)
{
    // The cases cover a port without a device in the settings, ports with one, and COM2 while only
    // COM1 has one, which must not borrow it.
    const struct
    {
        QString port;
        QString com1, lpt2; // DispositivoCOM1, DispositivoLPT2
        QString target;
    } cases[] = {
        {"COM1", "", "", "/dev/ttyS0"},
        {"COM1", "tcp://192.168.0.50:9100", "", "tcp://192.168.0.50:9100"},
        {"LPT2", "", "/dev/usb/lp0", "/dev/usb/lp0"},
        {"COM2", "tcp://192.168.0.50:9100", "", "/dev/ttyS1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.port + " " + c.com1 + c.lpt2).toStdString());
        // Both settings are written on each pass, so a device from the previous case can't carry
        // over: the LPT2 case has to replace the COM1 device set just before it.
        ConfigWrite("DispositivoCOM1", c.com1);
        ConfigWrite("DispositivoLPT2", c.lpt2);
        TMemoPrint document;
        TPrnDialogoResult destination;
        destination.PrinterType = tiDireta;
        destination.Port = c.port;
        BuildTestPage(document, QStringLiteral("Pastelaria São João"), destination, "Pronta");
        const QStringList lines = document.Lines();
        const qsizetype port = lines.indexOf("Porta: " + c.port);
        ASSERT_GE(port, 0);
        // value() gives an empty string past the end, so a missing line fails the comparison
        // instead of stopping the program.
        EXPECT_EQ(lines.value(port + 1), "Destino: " + c.target);
    }
}

TEST_P(CashierDocuments, ASecondCopyIsTheSameVoucherMarkedUnderItsNumber)
{
    VoucherSeries vouchers;
    vouchers.product.produto = QStringLiteral("Pastel");
    vouchers.first = 42;
    vouchers.count = 3;
    vouchers.empresa = QStringLiteral("Pastelaria São João");
    TMemoPrint first, second;
    BuildVoucher(first, {vouchers, 43}, {});
    BuildVoucher(second, {vouchers, 43}, {}, true);

    QStringList expected = first.Lines();
    ASSERT_EQ(expected[2], Centred(QStringLiteral("VALE N°: 00043 - 002/003")));
    expected.insert(3, Centred(QStringLiteral("*** 2ª VIA ***")));
    EXPECT_EQ(second.Lines(), expected);
}

// A voucher read back from a month whose lines named no company prints the one typed now; one
// whose issue the journal does not name carries no code, since the counter could not check it.
TEST_P(CashierDocuments, AVoucherPrintsItsOwnCompanyElseTheOneTypedNowAndACodeOnlyWithItsIssue)
{
    VoucherSeries vouchers;
    vouchers.product = {true, 1, QStringLiteral("Pastel"), 0};
    vouchers.first = 42;
    vouchers.count = 1;
    const VoucherLook look{QStringLiteral("Cantina Nova"), false, QByteArray(32, 'k')};
    const auto lines = [](const VoucherSeries& series, const VoucherLook& as) {
        TMemoPrint document;
        BuildVoucher(document, {series, 42}, as, true);
        return document.Lines();
    };
    const QStringList typed = lines(vouchers, look);
    EXPECT_TRUE(typed.contains(Centred(QStringLiteral("CANTINA NOVA"))));
    EXPECT_EQ(typed, lines(vouchers, {look.empresa, false, {}})) << "no code without its issue";

    vouchers.empresa = QStringLiteral("Pastelaria São João");
    vouchers.issue = 7;
    const QStringList own = lines(vouchers, look);
    EXPECT_TRUE(own.contains(Centred(QStringLiteral("PASTELARIA SÃO JOÃO"))));
    EXPECT_FALSE(own.contains(Centred(QStringLiteral("CANTINA NOVA"))));
    const QString code = VoucherCodeOf(look.codeKey, {vouchers, 42}).Grouped();
    EXPECT_TRUE(own.contains(Centred(code))) << own.join(u'\n').toStdString();
}

// Each test above runs once at 40 columns and once at 48.
INSTANTIATE_TEST_SUITE_P(Widths, CashierDocuments, ::testing::Values(40, 48));

} // namespace
