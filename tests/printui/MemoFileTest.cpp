/*
 * Checks that a memo document keeps its lines and encoding through loading and saving, and what a
 * print of it leaves in FILE.TXT. The fixture writes a settings file into a temporary folder, then
 * hooks the file opener and the driver so that tests can see which files were opened and how often
 * a driver was made ready. Settings have to be on disk before a document is created. Tests that
 * check for no output rely on FILE.TXT being absent, so they remove it when an earlier print left
 * one.
 */
#include "QtPrinters.h"
#include "TempAppDir.h"
#include "common/AppError.h"
#include "common/SystemError.h"
#include "print/TClassPrinter.h"
#include "print/TMemoPrint.h"

#include <QFile>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The encoder writes no byte-order mark by default, so the callers put FF FE or FE FF in front
// themselves.
QByteArray Utf16(const QString& text, QStringConverter::Encoding encoding)
{
    return QStringEncoder(encoding).encode(text);
}

// What the driver leaves in FILE.TXT after the lines with the default setup: seven
// lines of one blank and the partial cut, ESC m.
const QByteArray Tail = QByteArray(" \r\n").repeated(7) + "\x1bm\r\n";

class MemoFileTest : public ::testing::Test
{
protected:
    // Both hooks capture this, so TearDown has to take them out before the fixture is destroyed;
    // otherwise a later print would call into a dead object.
    void SetUp() override
    {
        dir.write("Caixa01.ini", "[Config]\r\nNumCol=40\r\nVisualizar=N\xe3o\r\n");
        TClassPrinter::SetFileOpener([this](const QString& file) { opened << file; });
        TMemoPrint::SetDriverHookForTesting([this](TClassPrinter&) { ++drivers; });
    }
    void TearDown() override
    {
        TClassPrinter::SetFileOpener(nullptr);
        TMemoPrint::SetDriverHookForTesting(nullptr);
    }
    // Rewrites the whole settings file, so NumCol and Visualizar are repeated here; without them
    // the document would lose the 40-column width the tests count on.
    void SaveDestination(const QByteArray& tipo, const QByteArray& porta)
    {
        dir.write("Caixa01.ini",
                  "[Config]\r\nNumCol=40\r\nVisualizar=N\xe3o\r\nPrnDescricao=Impressora Serial "
                  "(COMx)\r\nPrnImpressora=0\r\nPrnPorta=" +
                      porta + "\r\nPrnTipo=" + tipo + "\r\n");
    }
    bool Printed() const { return QFile::exists(dir.file("FILE.TXT")); }

    TempAppDir dir;
    QStringList opened;
    // Grows by one for each print that gets as far as the driver; a cancelled print or a port that
    // fails to open leaves it unchanged.
    int drivers = 0;
};

TEST_F(MemoFileTest, FilesRoundTripInTheirOwnEncoding)
{
    const QString text = QStringLiteral("Ação\r\n€ 10,00\r\n\r\nfim\r\n");
    const QStringList lines{"Ação", "€ 10,00", "", "fim"};
    const struct
    {
        const char* name;
        QByteArray bytes;
        // Ω has no place in the ANSI code page, so that case expects "?", while the Unicode files
        // keep the letter.
        QByteArray afterAddingOmega; // the same file with one more line, "Ω"
    } cases[] = {
        {"ansi", "A\xe7\xe3o\r\n\x80 10,00\r\n\r\nfim\r\n",
         "A\xe7\xe3o\r\n\x80 10,00\r\n\r\nfim\r\n?\r\n"},
        {"utf-8", "\xEF\xBB\xBF" + text.toUtf8(), "\xEF\xBB\xBF" + (text + "Ω\r\n").toUtf8()},
        {"utf-16le", "\xFF\xFE" + Utf16(text, QStringConverter::Utf16LE),
         "\xFF\xFE" + Utf16(text + "Ω\r\n", QStringConverter::Utf16LE)},
        {"utf-16be", "\xFE\xFF" + Utf16(text, QStringConverter::Utf16BE),
         "\xFE\xFF" + Utf16(text + "Ω\r\n", QStringConverter::Utf16BE)},
    };
    for (const auto& c : cases) {
        dir.write("in.txt", c.bytes);
        TMemoPrint doc;
        // This line must be gone after the load, which shows that loading replaces the list
        // instead of adding to it.
        doc.AddLine("replaced");
        doc.LoadFromFile(dir.file("in.txt"));
        EXPECT_EQ(doc.Lines(), lines) << c.name;
        EXPECT_EQ(doc.FileName(), dir.file("in.txt"));
        doc.SaveToFile(dir.file("out.txt"));
        EXPECT_EQ(dir.read("out.txt"), c.bytes) << c.name;
        doc.AddLine("Ω");
        // Without a name the save goes to the last one used, here out.txt, not to the loaded
        // in.txt.
        doc.SaveToFile();
        EXPECT_EQ(dir.read("out.txt"), c.afterAddingOmega) << c.name;
    }
}

TEST_F(MemoFileTest, LinesEndAtAnyBreakAndTabsBecomeTwoSpaces)
{
    // CR, LF and CR LF each end one line, but LF CR counts as two breaks, so "\n\r" gives two
    // empty lines. A break at the very end opens no further line, and an empty file has no lines
    // at all. Saving writes CR LF after each line, so "x" comes back as "x\r\n".
    const struct
    {
        QByteArray bytes;
        QStringList lines;
        QByteArray saved;
    } cases[] = {
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
        {"\r\n\r\n", {"", ""}, "\r\n\r\n"},
        {"\n\r", {"", ""}, "\r\n\r\n"},
        {"", {}, ""},
        {"x", {"x"}, "x\r\n"},
        {"\tx\t", {"  x  "}, "  x  \r\n"},
        // Without a byte-order mark, UTF-8 is read as the ANSI code page, byte for byte.
        {"A\xc3\xa7", {"AÃ§"}, "A\xc3\xa7\r\n"},
    };
    for (const auto& c : cases) {
        dir.write("in.txt", c.bytes);
        TMemoPrint doc;
        doc.LoadFromFile(dir.file("in.txt"));
        EXPECT_EQ(doc.Lines(), c.lines) << c.bytes.toHex().constData();
        doc.SaveToFile(dir.file("out.txt"));
        EXPECT_EQ(dir.read("out.txt"), c.saved) << c.bytes.toHex().constData();
    }
}

TEST_F(MemoFileTest, TheLastLoadedFileChoosesTheEncoding)
{
    TMemoPrint doc;
    // A document that was never loaded saves as ANSI: ç, ã and € become the single bytes E7, E3
    // and 80, and Ω becomes "?".
    doc.AddLine("ção€Ω");
    doc.SaveToFile(dir.file("new.txt"));
    EXPECT_EQ(dir.read("new.txt"), "\xe7\xe3o\x80?\r\n");

    dir.write("utf16.txt", "\xFF\xFE" + Utf16("x\r\n", QStringConverter::Utf16LE));
    dir.write("ansi.txt", "y\r\n");
    doc.LoadFromFile(dir.file("utf16.txt"));
    doc.LoadFromFile(dir.file("ansi.txt"));
    // Had the UTF-16 choice of the first load survived, this letter would take two bytes; the
    // single E7 shows that the second load reset it.
    doc.AddLine("ç");
    doc.SaveToFile();
    EXPECT_EQ(dir.read("ansi.txt"), "y\r\n\xe7\r\n");
}

TEST_F(MemoFileTest, MissingFilesAndFailedSaves)
{
    TMemoPrint doc;
    doc.AddLine("kept");
    // A missing file raises nothing and keeps the lines, yet its name becomes the document's file
    // name.
    doc.LoadFromFile(dir.file("missing.txt"));
    EXPECT_EQ(doc.Lines(), QStringList{"kept"});
    EXPECT_EQ(doc.FileName(), dir.file("missing.txt"));

    TMemoPrint unnamed;
    EXPECT_THROW(unnamed.SaveToFile(), AppError);

    dir.write("old.txt", "old\r\n");
    // The failed save also takes over the name, so a later save without a name would aim at the
    // same path.
    EXPECT_THROW(doc.SaveToFile(dir.file("no/such/dir.txt")), AppError);
    EXPECT_EQ(doc.FileName(), dir.file("no/such/dir.txt"));
    doc.SaveToFile(dir.file("old.txt"));
    EXPECT_EQ(dir.read("old.txt"), "kept\r\n");
}

TEST_F(MemoFileTest, PrintToTheSavedFileDestination)
{
    SaveDestination("1", "FILE");
    TMemoPrint doc;
    doc.SetTitle("VALE");
    doc.AddLine("Ação");
    doc.AddFont(14);
    // 45 letters and "  yz" make 49 characters, so the print breaks after 40 and leaves "xxxxx
    // yz" on the next line. The font command before it adds no bytes to FILE.TXT.
    doc.AddLine(QString(45, u'x') + "  yz");
    doc.AddLine("");
    doc.Print();
    const QByteArray expected =
        "A\xe7\xe3o\r\n" + QByteArray(40, 'x') + "\r\nxxxxx  yz\r\n\r\n" + Tail;
    EXPECT_EQ(dir.read("FILE.TXT"), expected);
    EXPECT_EQ(opened, QStringList{dir.file("FILE.TXT")});
    // The list is kept, and a second print replaces the first.
    doc.Print();
    EXPECT_EQ(dir.read("FILE.TXT"), expected);
    EXPECT_EQ(drivers, 2);
}

TEST_F(MemoFileTest, PrintDestinations)
{
    TPrnDialogoResult file;
    file.PrinterType = tiDireta;
    file.Port = "FILE";
    file.Copies = 3;
    TPrnDialogoResult cancel = file;
    cancel.PrinterType = tiCancelar;

    // No copies on a port: the list goes out once.
    {
        TMemoPrint doc;
        doc.AddLine("um");
        doc.Print(file);
        EXPECT_EQ(dir.read("FILE.TXT"), "um\r\n" + Tail);
    }
    // An empty document still feeds the paper and cuts it.
    {
        TMemoPrint doc;
        doc.Print(file);
        EXPECT_EQ(dir.read("FILE.TXT"), Tail);
    }
    // The blocks above left a FILE.TXT behind, which would make the check for no print fail.
    QFile::remove(dir.file("FILE.TXT"));
    drivers = 0;
    {
        TMemoPrint doc;
        doc.AddLine("um");
        doc.Print(cancel);
        doc.Print(); // nothing was ever saved
        EXPECT_FALSE(Printed());
        EXPECT_EQ(drivers, 0);
    }
    // Type 2 means cancel, so naming a port beside it still prints nothing.
    SaveDestination("2", "FILE");
    {
        TMemoPrint doc;
        doc.Print();
        EXPECT_FALSE(Printed());
        EXPECT_EQ(drivers, 0);
    }
}

TEST_F(MemoFileTest, PrintFailuresReachTheCaller)
{
    TMemoPrint doc;
    doc.AddLine("um");

    TPrnDialogoResult unknown;
    unknown.PrinterType = TTipoImpressora(7);
    unknown.Port = "FILE";
    EXPECT_THROW(doc.Print(unknown), AppError);

    TPrnDialogoResult unreachable;
    unreachable.PrinterType = tiDireta;
    unreachable.Port = dir.file("no/such/port");
    // The message is checked too, so the exception is caught by hand; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
        doc.Print(unreachable);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(),
                  "@Erro ao abrir a porta da impressora!\n" + dir.file("no/such/port") +
                      ": o dispositivo ou arquivo não existe (" + SystemErrorText(ENOENT) + ")");
    }
    EXPECT_EQ(drivers, 0);
    EXPECT_FALSE(Printed());
    EXPECT_EQ(doc.Lines(), QStringList{"um"});
}

TEST_F(MemoFileTest, FilePrintSendsTheFileToTheSavedDestination)
{
    SaveDestination("1", "FILE");
    dir.write("doc.txt", "linha 1\r\nlinha 2\r\n");
    TMemoPrint doc;
    doc.SetTitle("Recibo");
    doc.AddLine("not printed");
    // With a missing file FilePrint prints nothing and keeps the old lines and an empty status,
    // but the caption already shows the title.
    doc.SetFileName(dir.file("missing.txt"));
    doc.FilePrint();
    EXPECT_FALSE(Printed());
    EXPECT_EQ(doc.Caption(), "Recibo");
    EXPECT_EQ(doc.StatusText(), "");
    EXPECT_EQ(doc.Lines(), QStringList{"not printed"});

    doc.SetFileName(dir.file("doc.txt"));
    doc.FilePrint();
    EXPECT_EQ(dir.read("FILE.TXT"), "linha 1\r\nlinha 2\r\n" + Tail);
    EXPECT_EQ(doc.StatusText(), "Arquivo: " + dir.file("doc.txt"));
    // The printed file's lines have replaced the document's own.
    EXPECT_EQ(doc.Lines(), (QStringList{"linha 1", "linha 2"}));
}

} // namespace
