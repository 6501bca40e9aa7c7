#include "RecordingCanvas.h"
#include "TempAppDir.h"
#include "common/CodePage.h"
#include "print/TClassPrinter.h"
#include "print/TMemoModel.h"
#include "print/TMemoPrint.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

// A product line with its price, on every output and at every width a voucher prints at: the
// price is whole on one printed line, and the description gives way to it only as far as it
// must.
namespace {

// Longer than any description the catalogue holds, with letters a code page must convert.
const QString kDescription =
    QStringLiteral("CALDO DE CANA 500ML COM LIMÃO, GELO E HORTELÃ DA CASA, PASTEL");
const QStringList kPrices{"R$ 0,50",     "R$ 5,00",      "R$ 12,75",
                          "R$ 1.234,50", "R$ 99.999,99", "R$ -9.999,99"};

struct Width
{
    const char* name;
    // Print-job mode at this size, or direct mode (0) at the setting's column count.
    int points;
    int numCol;
    int columns;
};

[[maybe_unused]] void PrintTo(const Width& width, std::ostream* os)
{
    *os << width.name;
}

// Checks the product line of description and price as printed: the lines it took.
void ExpectPriceWhole(const QStringList& printed, const QString& description, const QString& price,
                      int columns)
{
    ASSERT_EQ(printed.size(), 1) << printed.join(u'|').toStdString();
    const QString& line = printed.first();
    EXPECT_TRUE(line.endsWith(price)) << line.toStdString();
    EXPECT_LE(line.size(), columns) << line.toStdString();
    // As much of the description as leaves room for the price.
    const qsizetype kept = std::min<qsizetype>(description.size(), columns - price.size());
    EXPECT_EQ(line.left(line.size() - price.size()), description.left(kept)) << line.toStdString();
}

class PriceLineTest : public ::testing::TestWithParam<Width>
{
protected:
    PriceLineTest()
    {
        dir.write(QStringLiteral("Caixa01.ini"),
                  "[Config]\r\nVisualizar=N\xe3o\r\nPrnStatus=N\xe3o\r\nNomeFonte=DejaVu Sans "
                  "Mono\r\nNumCol=" +
                      QByteArray::number(GetParam().numCol) + "\r\n");
        TClassPrinter::SetFileOpener([](const QString&) {});
    }
    ~PriceLineTest() override { TClassPrinter::SetFileOpener(nullptr); }

    // The texts drawn for the line on a print job, each checked to fit the width of the
    // line's columns in the font it was drawn in.
    QStringList DrawnOnAJob(const QString& description, const QString& price)
    {
        RecordingCanvas canvas(2000, 20000, 200);
        QPainter painter(&canvas);
        TClassPrinter printer;
        printer.Open(&painter);
        TMemoModel document;
        document.AddCommand(TDocumentLine::FontSize(GetParam().points));
        document.AddEndingWhole(description, price);
        for (const TDocumentLine& line : document.Document())
            printer.PrintLine(line, true);
        EXPECT_EQ(printer.ColCount(), GetParam().columns);
        QStringList texts;
        for (const DrawnText& drawn : canvas.texts()) {
            texts << drawn.text;
            const QFontMetricsF metrics(drawn.font, &canvas);
            EXPECT_LE(metrics.horizontalAdvance(drawn.text),
                      metrics.horizontalAdvance(u'X') * GetParam().columns + 0.5)
                << drawn.text.toStdString();
        }
        printer.Close();
        return texts;
    }

    // The lines FILE.TXT holds for a document of the line, before the blank lines of the cut.
    QStringList WrittenToFile(const QString& description, const QString& price)
    {
        TMemoPrint document;
        document.SetSignature(false);
        document.AddFont(14);
        document.AddPriceLine(description, price);
        TPrnDialogoResult destination;
        destination.PrinterType = tiDireta;
        destination.Port = QStringLiteral("FILE");
        document.Print(destination);
        const QString text = CodePageToWide(dir.read(QStringLiteral("FILE.TXT")), CP_WINDOWS1252);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        while (!lines.isEmpty() && lines.last() != QStringLiteral(" "))
            lines.removeLast();
        while (!lines.isEmpty() && lines.last() == QStringLiteral(" "))
            lines.removeLast();
        return lines;
    }

    TempAppDir dir;
};

TEST_P(PriceLineTest, ThePriceIsWholeOnTheLineForDescriptionsOfEveryLength)
{
    for (const QString& price : kPrices) {
        for (int length = 1; length <= 50; ++length) {
            const QString description = kDescription.left(length);
            SCOPED_TRACE(QStringLiteral("%1 + %2").arg(description, price).toStdString());
            const QStringList printed = GetParam().points > 0 ? DrawnOnAJob(description, price)
                                                              : WrittenToFile(description, price);
            ExpectPriceWhole(printed, description, price, GetParam().columns);
        }
    }
}

// Without a price the line wraps as any other: nothing of the description is lost.
TEST_P(PriceLineTest, ALineWithoutAPriceKeepsAllOfItsDescription)
{
    const QString description = kDescription.left(50);
    const QStringList printed = GetParam().points > 0 ? DrawnOnAJob(description, QString())
                                                      : WrittenToFile(description, QString());
    EXPECT_EQ(printed.join(QString()).remove(u' '), QString(description).remove(u' '));
}

INSTANTIATE_TEST_SUITE_P(Widths, PriceLineTest,
                         ::testing::Values(Width{"PrintJob14Points", 14, 40, 24},
                                           Width{"PrintJob10Points", 10, 40, 33},
                                           Width{"Port40Columns", 0, 40, 40},
                                           Width{"Port48Columns", 0, 48, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
