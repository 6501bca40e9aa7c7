/*
 * Checks the lines that a memo document builds for a receipt: aligned and two-part lines, rules,
 * font commands, split text, and the head and footer blocks. Tests write the settings first and
 * create the document afterwards, because it takes its width and headers from them at creation;
 * then they call the building methods and compare the whole line list. The clock is fixed so that
 * the footer's stamp is predictable. The last test works on the model alone and checks which lines
 * count as text and which as printer commands, a difference that the plain line list does not
 * show.
 */
#include "QtPrinters.h"
#include "TempAppDir.h"
#include "common/AppError.h"
#include "common/Clock.h"
#include "print/TClassPrinter.h"
#include "print/TMemoPrint.h"
#include "settings/Settings.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

QString Rep(QChar c, int n)
{
    return QString(n, c);
}
QString Sp(int n)
{
    return Rep(u' ', n);
}
// Runs through a to z again and again, so a wrong cut shows up as a wrong letter. Letters(41) ends
// in "o", because 40 % 26 is 14.
QString Letters(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

class MemoPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One-digit day, month, hour, minute and second values make missing zero padding visible
        // in the stamp.
        SetFixedClock(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)));
        TClassPrinter::SetFileOpener([this](const QString& file) { opened << file; });
    }
    void TearDown() override
    {
        // An invalid date and time takes the fixed clock away again, so later tests don't inherit
        // it.
        SetFixedClock(QDateTime());
        TClassPrinter::SetFileOpener(nullptr);
        TMemoPrint::SetDriverHookForTesting(nullptr);
    }
    // Settings the document reads when it is created; the printer setup counts as
    // written, so that the driver keeps the headers.
    void Setup(int numCol, const QByteArray& extra = {})
    {
        // Visualizar is added only when extra doesn't bring its own, so the key never stands twice
        // in the section. Text passed in extra has to end its own lines with CR LF.
        const QByteArray setupWritten = extra.contains("Visualizar") ? "" : "Visualizar=N\xe3o\r\n";
        dir.write("Caixa01.ini", "[Config]\r\nNumCol=" + QByteArray::number(numCol) + "\r\n" +
                                     setupWritten + extra);
    }

    TempAppDir dir;
    QStringList opened;
};

// Text longer than the page goes on in further lines, each padded to the full width; with trunc
// only the first piece stays. When the blanks around centred text are odd in number, the extra one
// goes to the left: 11 letters on 40 columns leave 29 blanks, 15 before and 14 after. Empty text
// still gives one line of blanks.
TEST_F(MemoPrintTest, AlignedLinesWrapOrCutAtThePageWidth)
{
    const QString t90 = Letters(90);
    const QString t11 = Letters(11);
    enum Kind
    {
        L,
        R,
        C
    };
    const struct
    {
        int cols;
        Kind kind;
        QString value;
        bool trunc;
        QStringList lines;
    } cases[] = {
        {40, C, t90, false, {t90.left(40), t90.mid(40, 40), Sp(15) + t90.mid(80) + Sp(15)}},
        {40, C, t90, true, {t90.left(40)}},
        {40, R, "abcde", false, {Sp(35) + "abcde"}},
        {40, L, "abcde", false, {"abcde" + Sp(35)}},
        {40, L, Letters(40), false, {Letters(40)}},
        {40, R, Letters(41), false, {Letters(40), Sp(39) + "o"}},
        {40, C, t11, false, {Sp(15) + t11 + Sp(14)}},
        {48, C, t11, false, {Sp(19) + t11 + Sp(18)}},
        {48, L, Letters(50), false, {Letters(48), "wx" + Sp(46)}},
        {48, R, Letters(50), true, {Letters(48)}},
        {48, C, t90, false, {t90.left(48), Sp(3) + t90.mid(48) + Sp(3)}},
        {40, L, "", false, {Sp(40)}},
    };
    for (const auto& c : cases) {
        // Has to come before the document is created, or the new width would not be seen.
        Setup(c.cols);
        TMemoPrint doc;
        ASSERT_EQ(doc.Column(), c.cols);
        switch (c.kind) {
        case L:
            doc.AddLineL(c.value, c.trunc);
            break;
        case R:
            doc.AddLineR(c.value, c.trunc);
            break;
        case C:
            doc.AddLineC(c.value, c.trunc);
            break;
        }
        EXPECT_EQ(doc.Lines(), c.lines)
            << c.cols << " " << int(c.kind) << " " << c.value.toStdString() << " " << c.trunc;
    }
}

// The left part is filled up to one column short of the half, the separator takes the next column,
// and the right part is aligned in the other half. On 40 columns "Item" gets 15 dots to reach 19,
// ":" is column 20, and "123,45" follows 14 blanks. The separator is ":" when the fill is a dot
// and a blank for the other fills tried here.
TEST_F(MemoPrintTest, TwoPartLinesPutTheSeparatorInTheMiddleColumn)
{
    // A left part beyond the half pushes the rest to the right, and the line is then cut at the
    // page width. With 25 letters, one separator and a right half of 20, the line would be 46
    // long, so the last 6 characters go, "9,99" among them.
    const struct
    {
        int cols;
        QString left;
        QString right;
        QChar fill;
        QString line;
    } cases[] = {
        {40, "Item", "123,45", u'.', "Item" + Rep(u'.', 15) + ":" + Sp(14) + "123,45"},
        {40, Letters(25), "9,99", u' ', (Letters(25) + " " + Sp(16) + "9,99").left(40)},
        {40, "Item", "123,45", u'-', "Item" + Rep(u'-', 15) + " " + Sp(14) + "123,45"},
        {48, "Total", "10", u'.', "Total" + Rep(u'.', 18) + ":" + Sp(22) + "10"},
        // The left part fills the half: no filler, the separator follows it.
        {40, Letters(19), "x", u'.', Letters(19) + ":" + Sp(19) + "x"},
        {40, Letters(20), "x", u'.', (Letters(20) + ":" + Sp(19) + "x").left(40)},
        // A right part longer than the half keeps its first characters.
        {40, "A", Letters(25), u'.', "A" + Rep(u'.', 18) + ":" + Letters(20) + Sp(0)},
        {40, "", "", u'.', Rep(u'.', 19) + ":" + Sp(20)},
    };
    for (const auto& c : cases) {
        Setup(c.cols);
        TMemoPrint doc;
        doc.AddLineX(c.left, c.right, c.fill);
        ASSERT_EQ(doc.Lines().size(), 1);
        EXPECT_EQ(doc.Lines()[0], c.line) << c.left.toStdString() << "|" << c.right.toStdString();
        EXPECT_EQ(doc.Lines()[0].size(), c.cols);
    }
}

TEST_F(MemoPrintTest, RulesAndFontCommands)
{
    Setup(48);
    TMemoPrint doc;
    doc.LineTo(lpSingle);
    doc.LineTo(lpDouble);
    doc.LineTo(lpSolid);
    // Values outside the three styles add no line, which is why nine calls leave only seven lines.
    doc.LineTo(TLinePrint(3));
    doc.LineTo(TLinePrint(-1));
    // The size is written with at least two digits, so 8 becomes 08 and 0 becomes 00, while 100
    // keeps its three.
    doc.AddFont(8);
    doc.AddFont(14);
    doc.AddFont(100);
    doc.AddFont(0);
    EXPECT_EQ(doc.Lines(),
              (QStringList{Rep(u'-', 48), Rep(u'=', 48), Rep(u'_', 48), "TAMANHOFONTE08",
                           "TAMANHOFONTE14", "TAMANHOFONTE100", "TAMANHOFONTE00"}));
}

// A bar breaks a line just as CR, LF or CR LF does. In "a\n\r\nb" the first LF is one break and CR
// LF the second, so one empty line stands between the letters. Unlike loading a file, a break at
// the end does leave an empty last line. Tabs become two blanks, and text longer than the page is
// not wrapped here.
TEST_F(MemoPrintTest, TextIsSplitAtEveryLineBreakAndBar)
{
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {""}},
        {"um\r\ndois\ntres|quatro", {"um", "dois", "tres", "quatro"}},
        {"fim\r\n", {"fim", ""}},
        {"a\rb\n\rc", {"a", "b", "", "c"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"||", {"", "", ""}},
        {"\tx\ty", {"  x  y"}},
        {"  longa demais para quarenta colunas sem corte algum",
         {"  longa demais para quarenta colunas sem corte algum"}},
    };
    for (const auto& c : cases) {
        Setup(40);
        TMemoPrint doc;
        doc.AddLine("antes");
        EXPECT_EQ(doc.AddText(c.text), QString());
        EXPECT_EQ(doc.Lines(), QStringList{"antes"} + c.lines) << c.text.toStdString();
    }
}

// Source lines are split at bars too, and each call closes with one empty line. The call without
// any lines therefore adds just that one, giving two empty lines at the end.
TEST_F(MemoPrintTest, AssignAppendsTheSourceAndAnEmptyLine)
{
    Setup(40);
    TMemoPrint doc;
    doc.AddLine("antes");
    doc.Assign({"um", "dois|tres"});
    doc.Assign({});
    EXPECT_EQ(doc.Lines(), (QStringList{"antes", "um", "dois", "tres", "", ""}));
}

// Headers go above the first rule, the text and the heads between the rules, and an empty line
// after them. The text passed in gets its line even when it is empty, while an unset head gets
// none: in the second case the two blank lines are the empty text and the head of one space.
// Quotes in the settings keep the outer blanks of a header, so "  Fone 1  " is centred as 10
// characters.
TEST_F(MemoPrintTest, HeadBlockSkipsBlankHeadersButNotHeadsOfSpaces)
{
    const struct
    {
        QByteArray settings;
        QString head2;
        QString text;
        QStringList lines;
    } cases[] = {
        {"", "", "LOJA", {Rep(u'=', 40), Sp(18) + "LOJA" + Sp(18), Rep(u'=', 40), ""}},
        // Headers of blanks alone print nothing; a head of one space prints a line.
        {"Header1=\"   \"\r\nHeader2=\"\t\"\r\n",
         " ",
         "",
         {Rep(u'=', 40), Sp(40), Sp(40), Rep(u'=', 40), ""}},
        {"Header1=Rua A\r\nHeader2=\"  Fone 1  \"\r\n",
         "VALE",
         "LOJA",
         {Sp(18) + "Rua A" + Sp(17), Sp(15) + "  Fone 1  " + Sp(15), Rep(u'=', 40),
          Sp(18) + "LOJA" + Sp(18), Sp(18) + "VALE" + Sp(18), Rep(u'=', 40), ""}},
    };
    for (const auto& c : cases) {
        Setup(40, c.settings);
        TMemoPrint doc;
        doc.SetHead2(c.head2);
        doc.PrintHead(c.text);
        EXPECT_EQ(doc.Lines(), c.lines) << c.settings.constData();
    }
}

TEST_F(MemoPrintTest, FooterEndsWithTheDateAndTimeOfTheClock)
{
    // The stamp is two halves: the date aligned left in the first, the time aligned right in the
    // second. On 40 columns 16 characters and 4 blanks fill one half, 5 blanks and 15 characters
    // the other; on 48 the blanks are 8 and 9.
    const QString stamp40 = "Data: 07/03/2026" + Sp(4) + Sp(5) + "Horas: 09:05:04";
    const QString stamp48 = "Data: 07/03/2026" + Sp(8) + Sp(9) + "Horas: 09:05:04";
    const struct
    {
        int cols;
        bool signature;
        QString footer1;
        QStringList lines;
    } cases[] = {
        {40, false, "", {"", Rep(u'=', 40), stamp40, Rep(u'=', 40)}},
        {48, false, "", {"", Rep(u'=', 48), stamp48, Rep(u'=', 48)}},
        {40,
         true,
         "obrigado",
         {"", "", Sp(5) + Rep(u'_', 30) + Sp(5), Sp(15) + "ASSINATURA" + Sp(15), "", Rep(u'=', 40),
          Sp(16) + "obrigado" + Sp(16), stamp40, Rep(u'=', 40)}},
    };
    for (const auto& c : cases) {
        Setup(c.cols);
        TMemoPrint doc;
        // The signature block adds an empty line, a centred rule of 30 underscores, the caption
        // and another empty line before the footer's first rule.
        doc.SetSignature(c.signature);
        doc.SetFooter1(c.footer1);
        // Empty footer text prints no line, unlike the empty text of a head block.
        doc.PrintFooter("");
        EXPECT_EQ(doc.Lines(), c.lines) << c.cols << " " << c.signature;
    }
}

TEST_F(MemoPrintTest, FooterUsesTheLocaleSeparators)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Setup(40);
    TMemoPrint doc;
    doc.SetSignature(false);
    doc.PrintFooter("Caixa01");
    // Restored before the ASSERT below, which leaves the test when it fails and would otherwise
    // pass the German locale on to later tests.
    QLocale::setDefault(saved);
    ASSERT_EQ(doc.Lines().size(), 5);
    // Index 3 is the stamp: the empty line, the rule and the "Caixa01" line come before it. The
    // date takes the locale's dots, and the time keeps its colons.
    EXPECT_EQ(doc.Lines()[3], "Data: 07.03.2026" + Sp(9) + "Horas: 09:05:04");
}

// The lines one voucher leaves, with and without the optional blocks.
TEST_F(MemoPrintTest, VoucherLayout)
{
    const QString rule = Rep(u'=', 40);
    const QString stamp = "Data: 07/03/2026" + Sp(9) + "Horas: 09:05:04";
    const QString product = "PASTEL DE QUEIJO                R$ 8,50";
    const struct
    {
        QByteArray settings;
        bool signature;
        QStringList lines;
    } cases[] = {
        {"",
         false,
         {rule, Sp(13) + "QUORVEL LANCHES" + Sp(12), Sp(8) + "VALE N°: 00042 - 001/003" + Sp(8),
          rule, "", "TAMANHOFONTE14", product, "TAMANHOFONTE08", "", rule,
          Sp(17) + "Caixa01" + Sp(16), stamp, rule}},
        {"Header1=Rua das Flores, 10\r\nHeader2=CNPJ 00.000.000/0001-00\r\n",
         true,
         {Sp(11) + "Rua das Flores, 10" + Sp(11), Sp(9) + "CNPJ 00.000.000/0001-00" + Sp(8), rule,
          Sp(13) + "QUORVEL LANCHES" + Sp(12), Sp(8) + "VALE N°: 00042 - 001/003" + Sp(8), rule, "",
          "TAMANHOFONTE14", product, "TAMANHOFONTE08", "", "", Sp(5) + Rep(u'_', 30) + Sp(5),
          Sp(15) + "ASSINATURA" + Sp(15), "", rule, Sp(17) + "Caixa01" + Sp(16), stamp, rule}},
    };
    for (const auto& c : cases) {
        Setup(40, c.settings);
        TMemoPrint doc;
        // Set before Clear(true) on purpose: the signature choice has to survive the clearing for
        // the second case to show its block.
        doc.SetSignature(c.signature);
        doc.AddLine("left over from the last voucher");
        doc.Clear(true);
        doc.SetHead1("VALE N°: 00042 - 001/003");
        doc.PrintHead("QUORVEL LANCHES");
        doc.AddFont(14);
        doc.AddLine(product);
        doc.AddFont(8);
        doc.PrintFooter("Caixa01");
        const QStringList& lines = doc.Lines();
        // The sizes are asserted first, so the loop can index both lists without running past the
        // shorter one.
        ASSERT_EQ(lines.size(), c.lines.size()) << lines.join("\n").toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], c.lines[i]) << "line " << i + 1;
    }
}

// Clear(false) empties the list only. Clear(true) also puts back the default title and empties
// heads and footers, but it leaves the file name and the signature choice alone: the setting says
// Sim, yet the signature stays off, so the settings are not read again.
TEST_F(MemoPrintTest, ClearResetsTheTextsOnlyWhenAll)
{
    Setup(40, "Assinatura=Sim\r\n");
    TMemoPrint doc;
    EXPECT_EQ(doc.Title(), "Visualizador");
    EXPECT_TRUE(doc.Signature());
    doc.SetSignature(false);
    doc.SetTitle("VALE");
    doc.SetHead1("h1");
    doc.SetFooter3("f3");
    doc.SetFileName(dir.file("doc.txt"));
    doc.AddLine("x");

    doc.Clear(false);
    EXPECT_TRUE(doc.Lines().isEmpty());
    EXPECT_EQ(doc.Title(), "VALE");
    EXPECT_EQ(doc.Head1(), "h1");
    EXPECT_EQ(doc.Footer3(), "f3");

    doc.Clear(true);
    EXPECT_EQ(doc.Title(), "Visualizador");
    EXPECT_EQ(doc.Head1(), "");
    EXPECT_EQ(doc.Footer3(), "");
    EXPECT_FALSE(doc.Signature());
    EXPECT_EQ(doc.FileName(), dir.file("doc.txt"));
}

TEST_F(MemoPrintTest, SettingsAreReadOnceWhenTheDocumentIsMade)
{
    Setup(48, "Header1=Topo\r\nVisualizar=sim\r\n");
    TMemoPrint doc;
    // Both changes come too late for this document, which keeps 48 columns and centres "Topo" with
    // 22 blanks on each side.
    SetConfigInt("NumCol", 40);
    SetConfigStr("Header1", "Outro");
    doc.PrintHead("x");
    EXPECT_EQ(doc.Column(), 48);
    EXPECT_TRUE(doc.Visualize());
    EXPECT_EQ(doc.Lines()[0], Sp(22) + "Topo" + Sp(22));
}

// Aligned lines wrap at the page width, which must be positive: a negative one is refused
// when the document is made, and the narrowest allowed still wraps.
TEST_F(MemoPrintTest, ANegativeWidthIsRefusedAndTheNarrowestStillWraps)
{
    Setup(-7);
    // The braces make the declaration a block of its own, so the object is built, and refused,
    // inside the check.
    EXPECT_THROW({ TMemoPrint refused; }, AppError);
    Setup(1);
    TMemoPrint doc;
    ASSERT_EQ(doc.Column(), 1);
    doc.AddLineL(Letters(3));
    EXPECT_EQ(doc.Lines(), (QStringList{"a", "b", "c"}));
}

} // namespace

namespace {

// What a line prints as: its text, or its command in keyword form.
QStringList Printed(const TMemoModel& model)
{
    // Lines() gives the same strings for data and commands, so the kind is written in front of
    // each line here.
    QStringList kinds;
    for (const TDocumentLine& line : model.Document())
        kinds << (line.kind == TDocumentLine::Kind::Text ? "text:" + line.text
                                                         : "command:" + line.KeywordText());
    return kinds;
}

// A line added as data stays data even when it reads like a keyword, so a product name can't cut
// the paper. Lines coming back from the editor are matched with those the model already holds:
// unchanged ones keep their kind even when they have moved down, and new or changed ones are read
// for keywords.
TEST(MemoModelTest, DataStaysTextThroughTheViewerWhileTextReadBackActsOnItsKeywords)
{
    TMemoModel model;
    model.Add("CORTARPAPEL ESPECIAL");
    model.AddCommand(TDocumentLine::FontSize(14));
    model.Add("PULARLINHAS 3");
    EXPECT_EQ(model.Lines(),
              (QStringList{"CORTARPAPEL ESPECIAL", "TAMANHOFONTE14", "PULARLINHAS 3"}));
    EXPECT_EQ(Printed(model), (QStringList{"text:CORTARPAPEL ESPECIAL", "command:TAMANHOFONTE14",
                                           "text:PULARLINHAS 3"}));

    // The operator types a line of their own at the top: the lines around it keep their kind,
    // and what was typed acts as it always did.
    model.SetLinesFromEditor(
        {"PULARLINHAS2", "CORTARPAPEL ESPECIAL", "TAMANHOFONTE14", "PULARLINHAS 3"});
    EXPECT_EQ(Printed(model), (QStringList{"command:PULARLINHAS2", "text:CORTARPAPEL ESPECIAL",
                                           "command:TAMANHOFONTE14", "text:PULARLINHAS 3"}));
    // An edited line is text read back.
    model.SetLinesFromEditor(
        {"PULARLINHAS2", "CORTARPAPEL ESPECIAL", "TAMANHOFONTE14", "PULARLINHAS 4"});
    // "PULARLINHAS 3" was data, but changing the digit makes it a new line, which is read as a
    // command. Its keyword form has no blank.
    EXPECT_EQ(Printed(model).back(), "command:PULARLINHAS4");
}

} // namespace
