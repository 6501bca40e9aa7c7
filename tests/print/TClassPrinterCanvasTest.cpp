/*
 * Checks where and how TClassPrinter draws in print-job mode, along two routes. In the first, a
 * test hands its own painter to Open, mostly one on a recording canvas, and compares the recorded
 * texts, fonts and positions with values worked out from QFontMetrics on the same device. In the
 * second, Open makes its own printer and painter, the output is turned to a PDF before the first
 * line, and pdftotext reads the result back. Both start from a settings file in a temporary
 * directory, and single tests change settings before they open the printer.
 */
#include "RecordingCanvas.h"
#include "TempAppDir.h"
#include "print/TClassPrinter.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Both the settings file and the expected metrics use this family; if they differed, the computed
// heights and widths would not match what is drawn.
const QString kMono = QStringLiteral("DejaVu Sans Mono");

// Print-job mode drawing on a canvas handed in, which records every piece of text.
class CanvasPrinterTest : public ::testing::Test
{
protected:
    CanvasPrinterTest() : canvas(2000, 20000, 200)
    {
        // With Visualizar off there is no left margin, so text is expected at x = 0 unless a test
        // turns it on. The file is Latin-1, hence the escaped byte and toLatin1.
        dir.write(QStringLiteral("Caixa01.ini"),
                  "[Config]\r\nVisualizar=N\xe3o\r\nNomeFonte=" + kMono.toLatin1() + "\r\n");
        painter.begin(&canvas);
    }

    // The line height and the width of "X" of a font at the canvas's resolution.
    int Height(int points, bool bold = false) const
    {
        // The canvas is passed so that points become pixels at its 200 dpi: 10 points are about 28
        // pixels to the em. Without it the metrics would follow the screen's resolution.
        return QFontMetrics(Font(points, bold), &canvas).height();
    }
    int XWidth(int points) const
    {
        return QFontMetrics(Font(points, false), &canvas).horizontalAdvance(u'X');
    }
    static QFont Font(int points, bool bold)
    {
        QFont font(kMono);
        font.setPointSize(points);
        font.setBold(bold);
        return font;
    }
    // Where the top of each piece of text was drawn.
    QList<int> Tops() const
    {
        // Text is recorded at its baseline, which lies lower for a larger font. Taking off the
        // ascent of the font it was drawn in makes lines of different sizes comparable.
        QList<int> tops;
        for (const DrawnText& t : canvas.texts())
            tops.append(qRound(t.baseline.y()) - QFontMetrics(t.font, &canvas).ascent());
        return tops;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const DrawnText& t : canvas.texts())
            texts.append(t.text);
        return texts;
    }

    TempAppDir dir;
    RecordingCanvas canvas;
    // Declared after the canvas so that it is destroyed first; a painter must not outlive the
    // device it is active on.
    QPainter painter;
};

TEST_F(CanvasPrinterTest, LinesGoOneUnderTheOtherInTheSetupFont)
{
    SetConfigInt(SettingsKeys::TamFonte, 10);
    TClassPrinter printer;
    printer.Open(&painter);
    EXPECT_EQ(printer.Port(), "NONE");
    EXPECT_EQ(printer.Canvas(), &painter);
    ASSERT_NE(printer.Printer(), nullptr);
    EXPECT_EQ(printer.FontSize(), pfs10);
    EXPECT_EQ(printer.Column(), 33);
    // The text width is the column count times the width of one X, here 33 of them at 10 points.
    EXPECT_EQ(printer.ColWidth(), XWidth(10) * 33);

    printer.PrintLn(QStringLiteral("primeira"));
    printer.PrintLn(QStringLiteral("segunda"), true);
    printer.PrintLn(QStringLiteral("terceira"), false);
    printer.Print(QStringLiteral("sem avanço"));

    ASSERT_EQ(canvas.texts().size(), 4);
    const int h = Height(10);
    // Each line starts below the one before by that line's own height: a regular one, then the
    // bold one, then a regular one again. The text from Print also gets a place of its own, under
    // the third line.
    EXPECT_EQ(Tops(), (QList<int>{0, h, h + Height(10, true), 2 * h + Height(10, true)}));
    const bool bold[] = {false, true, false, false};
    for (int i = 0; i < 4; ++i) {
        const DrawnText& t = canvas.texts().at(i);
        EXPECT_EQ(t.font.family(), kMono);
        EXPECT_EQ(t.font.pointSize(), 10);
        EXPECT_EQ(t.font.bold(), bold[i]) << i;
        EXPECT_EQ(t.baseline.x(), 0);
    }
}

TEST_F(CanvasPrinterTest, VisualizarLeavesAMarginOneXWide)
{
    for (bool visualize : {false, true}) {
        SetConfigBool(SettingsKeys::Visualizar, visualize);
        // Both rounds draw on the same canvas, whose list keeps growing, so only the text added
        // since this count is judged.
        const qsizetype before = canvas.texts().size();
        TClassPrinter printer;
        printer.Open(&painter);
        printer.PrintLn(QStringLiteral("Vale"));
        ASSERT_EQ(canvas.texts().size(), before + 1);
        // No font size is set here, so the margin is measured at the default 8 points.
        EXPECT_EQ(canvas.texts().last().baseline.x(), visualize ? XWidth(8) : 0);
    }
}

TEST_F(CanvasPrinterTest, FontCommandSetsSizeAndColumnsFromTheNextLine)
{
    struct Case
    {
        QString command;
        TPrintFontSize size;
        int points;
        int columns;
    };
    // The last two rows are the fallback: a size of 09, or none at all, ends up as 8 points and 40
    // columns.
    const Case cases[] = {
        {"TAMANHOFONTE14", pfs14, 14, 24}, {"TAMANHOFONTE12", pfs12, 12, 28},
        {"TAMANHOFONTE10", pfs10, 10, 33}, {"TAMANHOFONTE09", pfs08, 8, 40},
        {"TAMANHOFONTE", pfs08, 8, 40},
    };
    // 45 characters are more than the widest setting holds and less than twice the narrowest, so
    // each case wraps into exactly two pieces: 24 and 21 at 14 points, 40 and 5 at 8 points.
    const QString line = QStringLiteral("0123456789").repeated(4) + "abcde";
    for (const Case& c : cases) {
        SetConfigInt(SettingsKeys::TamFonte, 12);
        TClassPrinter printer;
        printer.Open(&painter);
        printer.PrintLn(QStringLiteral("antes"));
        const qsizetype before = canvas.texts().size();
        printer.PrintLn(c.command);
        // The command is consumed and leaves no text of its own.
        EXPECT_EQ(canvas.texts().size(), before) << c.command.toStdString();
        EXPECT_EQ(printer.FontSize(), c.size);
        EXPECT_EQ(printer.Column(), c.columns);
        EXPECT_EQ(printer.ColCount(), c.columns);

        printer.PrintLn(line);
        ASSERT_EQ(canvas.texts().size(), before + 2) << c.command.toStdString();
        const DrawnText& first = canvas.texts().at(before);
        EXPECT_EQ(first.text, line.left(c.columns));
        EXPECT_EQ(first.font.pointSize(), c.points);
        EXPECT_EQ(canvas.texts().at(before + 1).text, line.mid(c.columns));
        // The line after the command moves down by the height of the line before it.
        EXPECT_EQ(Tops().at(before) - Tops().at(before - 1), Height(12));
        // Only differences between neighbouring tops are compared, so it does not matter where
        // each new printer starts on the shared canvas.
        EXPECT_EQ(Tops().at(before + 1) - Tops().at(before), Height(c.points));
    }
}

TEST_F(CanvasPrinterTest, NegritoMakesEveryLineBold)
{
    SetConfigBool(SettingsKeys::Negrito, true);
    TClassPrinter printer;
    printer.Open(&painter);
    // The explicit false does not win over the setting; the line still comes out bold.
    printer.PrintLn(QStringLiteral("um"), false);
    printer.LineTo();
    ASSERT_EQ(canvas.texts().size(), 2);
    EXPECT_TRUE(canvas.texts().at(0).font.bold());
    // The rule fills the line with one dash for each of the 40 columns of the default size.
    EXPECT_EQ(canvas.texts().at(1).text, QString(40, u'-'));
}

TEST_F(CanvasPrinterTest, MissingFontFallsBackToAFixedPitchOne)
{
    // A family that is not installed; without the fallback Qt could substitute a proportional font
    // and the columns would no longer line up.
    SetConfigStr(SettingsKeys::NomeFonte, QStringLiteral("Fonte Que Não Existe"));
    TClassPrinter printer;
    printer.Open(&painter);
    printer.PrintLn(QStringLiteral("texto"));
    ASSERT_EQ(canvas.texts().size(), 1);
    const QFont font = canvas.texts().at(0).font;
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_TRUE(QFontInfo(font).fixedPitch());
}

TEST_F(CanvasPrinterTest, CommandsAndCloseOnAHandedInCanvas)
{
    TClassPrinter printer;
    printer.Open(&painter);
    printer.PrintLn(QStringLiteral("PULARLINHAS3"));
    printer.PrintLn(QStringLiteral("PULARLINHAS"));
    // Only the job's own canvas is cut into jobs; one handed in just goes on.
    printer.PrintLn(QStringLiteral("CORTARPAPEL1"));
    printer.Rectangle(10, 20, 110, 70);
    printer.CutPaper(true);
    printer.Close();

    // Skipped lines are drawn as texts of one blank, not just as a move down the page, which is
    // why they can be counted and their tops checked.
    EXPECT_EQ(Texts(), QStringList(3 + 7, QStringLiteral(" ")));
    const int h = Height(8);
    EXPECT_EQ(Tops().mid(0, 4), (QList<int>{0, h, 2 * h, 3 * h}));
    // Rectangle takes two corners, not a size: from 10, 20 to 110, 70 is 100 wide and 50 high.
    EXPECT_EQ(canvas.rects(), QList<QRectF>{QRectF(10, 20, 100, 50)});
    // The painter belongs to the caller, so Close drops the printer but must leave the painter
    // running.
    EXPECT_TRUE(painter.isActive());
    EXPECT_EQ(printer.Printer(), nullptr);
}

TEST_F(CanvasPrinterTest, HandedInCanvasThatIsNoPageRunsOnBelowItsEdge)
{
    // 100 pixels at 200 dpi is half an inch. Six lines of 8 points, each at least 22 pixels high,
    // need more than 130, so the last one falls below the edge.
    RecordingCanvas small(500, 100, 200);
    QPainter smallPainter(&small);
    TClassPrinter printer;
    printer.Open(&smallPainter);
    for (int i = 0; i < 6; ++i)
        printer.PrintLn(QString::number(i));
    ASSERT_EQ(small.texts().size(), 6);
    EXPECT_GT(small.texts().last().baseline.y(), 100);
}

TEST_F(CanvasPrinterTest, BoldLineLeavesMoreInkThanARegularOne)
{
    QImage image(800, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter imagePainter(&image);
    TClassPrinter printer;
    printer.Open(&imagePainter);
    printer.PrintLn(QStringLiteral("MMMMMMMMMM"), false);
    // The bold line starts two regular heights down, after the first line and the empty one, which
    // keeps the two measured bands apart.
    const int top = 2 * QFontMetrics(Font(8, false), &image).height();
    printer.PrintLn(QString());
    printer.PrintLn(QStringLiteral("MMMMMMMMMM"), true);
    // Drawing is finished before the pixels are read.
    imagePainter.end();

    // Counts the pixels darker than middle grey in the rows from the first up to, but not
    // including, the second.
    const auto ink = [&](int from, int to) {
        int dark = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    // Half of top is one line height, so this band holds the regular line alone.
    const int regular = ink(0, top / 2);
    const int bold = ink(top, image.height());
    EXPECT_GT(regular, 0);
    EXPECT_GT(bold, regular);
}

} // namespace

// The job's own canvas, with the job sent to a PDF file instead of a printer.
class OwnJobTest : public ::testing::Test
{
protected:
    OwnJobTest()
    {
        dir.write(QStringLiteral("Caixa01.ini"),
                  "[Config]\r\nVisualizar=N\xe3o\r\nNomeFonte=" + kMono.toLatin1() + "\r\n");
    }

    // Must be called before anything is printed: the job begins with the first line, and format,
    // file name and page size have to be in place by then.
    void OpenToPdf(TClassPrinter& printer, const QString& name)
    {
        printer.Open();
        // A fatal assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(printer.Printer(), nullptr);
        printer.Printer()->setOutputFormat(QPrinter::PdfFormat);
        printer.Printer()->setOutputFileName(dir.file(name));
        // A small page, 80 by 60 mm, so that a few dozen lines are enough to fill it.
        printer.Printer()->setPageSize(QPageSize(QSizeF(80, 60), QPageSize::Millimeter));
    }

    // The text of a PDF, page by page.
    QStringList PdfPages(const QString& name) const
    {
        QProcess process;
        // The final dash sends the text to standard output. If the tool cannot be started the
        // output is empty and the list returned has no pages.
        process.start(QStringLiteral("pdftotext"), {"-layout", dir.file(name), "-"});
        process.waitForFinished(30000);
        QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
        // pdftotext ends each page with a form feed, so two pages split into three pieces, the
        // last one empty.
        pages.removeLast(); // after the last page break
        return pages;
    }

    // Where the first word of a PDF stands from the top of its page.
    double FirstWordTop(const QString& name) const
    {
        QProcess process;
        // The bbox option lists every word with its coordinates; the first yMin is the top of the
        // first word.
        process.start(QStringLiteral("pdftotext"), {"-bbox", dir.file(name), "-"});
        process.waitForFinished(30000);
        static const QRegularExpression word(
            QStringLiteral("<word xMin=\"[^\"]*\" yMin=\"([^\"]*)\""));
        const QRegularExpressionMatch m =
            word.match(QString::fromUtf8(process.readAllStandardOutput()));
        // A real position is not negative, so -1 tells that no word was found.
        return m.hasMatch() ? m.captured(1).toDouble() : -1;
    }

    TempAppDir dir;
};

TEST_F(OwnJobTest, JobStartsWithTheFirstLineAndBreaksPagesAtTheBottom)
{
    TClassPrinter printer;
    OpenToPdf(printer, QStringLiteral("vale.pdf"));
    ASSERT_NE(printer.Canvas(), nullptr);
    // Open prepares the painter without starting it, so no file exists until something is drawn.
    EXPECT_FALSE(printer.Canvas()->isActive());
    EXPECT_FALSE(QFileInfo::exists(dir.file("vale.pdf")));
    // At 8 points a line is at least 2.8 mm high, so 30 lines need some 85 mm and cannot fit on
    // one 60 mm page.
    for (int i = 1; i <= 30; ++i)
        printer.PrintLn(QStringLiteral("linha %1").arg(i));
    EXPECT_TRUE(printer.Canvas()->isActive());
    printer.Close();
    EXPECT_EQ(printer.Printer(), nullptr);

    const QStringList pages = PdfPages(QStringLiteral("vale.pdf"));
    ASSERT_GE(pages.size(), 2);
    // Each page starts at its top with the line after the last of the page before.
    const QStringList first = pages.at(0).trimmed().split(u'\n');
    const QStringList second = pages.at(1).trimmed().split(u'\n');
    EXPECT_EQ(first.first().trimmed(), "linha 1");
    // The number follows the six characters of "linha " with its blank.
    const int lastOnFirst = first.last().trimmed().mid(6).toInt();
    EXPECT_GT(lastOnFirst, 5);
    // The numbers run on across the break, so no line is lost or printed twice there.
    EXPECT_EQ(second.first().trimmed(), QStringLiteral("linha %1").arg(lastOnFirst + 1));
}

TEST_F(OwnJobTest, CutStartsTheNextJobAtTheTop)
{
    {
        // The reference: the same word printed as the first line of a job that was never cut.
        TClassPrinter alone;
        OpenToPdf(alone, QStringLiteral("sozinho.pdf"));
        alone.PrintLn(QStringLiteral("segundo"));
        alone.Close();
    }
    TClassPrinter printer;
    OpenToPdf(printer, QStringLiteral("cortes.pdf"));
    printer.PrintLn(QStringLiteral("primeiro"));
    printer.PrintLn(QStringLiteral("CORTARPAPEL"));
    // The next job began at once, in the same output file.
    EXPECT_TRUE(printer.Canvas()->isActive());
    printer.PrintLn(QStringLiteral("segundo"));
    printer.Close();
    const QStringList pages = PdfPages(QStringLiteral("cortes.pdf"));
    // The second job writes to the same file name and replaces the first one's output, so only its
    // single page is left.
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.at(0).trimmed(), "segundo");
    const double top = FirstWordTop(QStringLiteral("sozinho.pdf"));
    // Without this, two files with no words would both give -1 and pass as equal.
    EXPECT_GE(top, 0);
    // Equal tops show that the cut puts the position back to the start of the page; otherwise the
    // word would stand lower, under the first job's line.
    EXPECT_DOUBLE_EQ(FirstWordTop(QStringLiteral("cortes.pdf")), top);
}

TEST_F(OwnJobTest, EmptyDocumentIsAJobOnlyWhenCloseFeedsBlankLines)
{
    // With 7 the blank lines fed by Close are the first thing drawn and so start the job; with -1
    // nothing is drawn and no job begins.
    for (int lineJump : {7, -1}) {
        SetConfigInt(SettingsKeys::PularLinhas, lineJump);
        // Each round has its own file name, so the file left by the first cannot be taken for
        // output of the second.
        const QString name = QStringLiteral("vazio%1.pdf").arg(lineJump);
        TClassPrinter printer;
        OpenToPdf(printer, name);
        printer.Close();
        EXPECT_EQ(QFileInfo::exists(dir.file(name)), lineJump > 0) << lineJump;
    }
}
