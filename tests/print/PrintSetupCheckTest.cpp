/*
 * Checks that a bad print setup is refused early and without side effects. Each test writes a
 * Caixa01.ini, then calls CheckPrintSetup or the printing classes themselves and compares the
 * AppError message, where empty means accepted. Afterwards it looks for traces: a changed file, a
 * FILE.TXT, or a file handed to the opener. The fixture replaces the printer's file opener for the
 * life of each test and records what would have been opened.
 */
#include "TempAppDir.h"
#include "Unprivileged.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "print/PrintingService.h"
#include "print/PrnConfig.h"
#include "print/TClassPrinter.h"
#include "print/TMemoPrint.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class PrintSetupCheckTest : public ::testing::Test
{
protected:
    PrintSetupCheckTest()
    {
        // The callback holds a pointer to this fixture and is stored outside it, so the destructor
        // has to remove it before the object is gone.
        TClassPrinter::SetFileOpener([this](const QString& file) { opened << file; });
    }
    ~PrintSetupCheckTest() override { TClassPrinter::SetFileOpener(nullptr); }

    // The check's error, or empty.
    static QString CheckError()
    {
        try {
            CheckPrintSetup();
            return QString();
        } catch (const AppError& e) {
            return e.message();
        }
    }
    // Builds the range message: "TamFonte=500" with 1 and 72 ends its first sentence in "(1 a
    // 72)". The setting is quoted as key=value, just as it stands in the file.
    QString OutOfRange(const QString& setting, int min, int max) const
    {
        return QStringLiteral("A configuração %1 do arquivo %2 está fora do intervalo permitido "
                              "(%3 a %4). Corrija o arquivo de configurações.")
            .arg(setting, dir.file("Caixa01.ini"))
            .arg(min)
            .arg(max);
    }

    TempAppDir dir;
    // Paths that the printing code asked to open; empty means that no output was shown.
    QStringList opened;
};

// The check runs before voucher numbers are taken, so it refuses what the print would,
// and only that: a destination it cannot judge without opening it is left to the print.
TEST_F(PrintSetupCheckTest, RefusesWhatThePrintWouldMeet)
{
    // Has content so that a check which opened it for writing and cut it short would be noticed at
    // the end.
    dir.write("plain.txt", "não apague");
    const QByteArray toFile = "Visualizar=N\xe3o\r\nPrnTipo=1\r\nPrnPorta=FILE\r\n";
    const QByteArray toLpt1 = "Visualizar=N\xe3o\r\nPrnTipo=1\r\nPrnPorta=LPT1\r\n";
    const QByteArray plainDevice = "DispositivoLPT1=" + QFile::encodeName(dir.file("plain.txt"));
    // PrnTipo decides which settings count. With 1 the port's device is judged, so the plain file
    // is refused; with 0 the same device line is ignored and the installed printers are looked at.
    // TamFonte=0 passes although the range begins at 1, and PularLinhas may go down to -1.
    const struct
    {
        const char* what;
        QByteArray settings; // the section's lines
        QString error;       // empty when the setup passes
    } cases[] = {
        {"nothing saved", "", {}},
        {"printing to the file", toFile, {}},
        {"huge page width", toFile + "NumCol=2000000000", OutOfRange("NumCol=2000000000", 1, 255)},
        {"huge blank-line feed", toFile + "PularLinhas=2000000000",
         OutOfRange("PularLinhas=2000000000", -1, 99)},
        {"font size 0 reads as the default", toFile + "TamFonte=0", {}},
        {"font too large", "TamFonte=500", OutOfRange("TamFonte=500", 1, 72)},
        {"unknown destination kind", "PrnTipo=7\r\nPrnPorta=FILE", OutOfRange("PrnTipo=7", 0, 2)},
        {"a plain file as a port's device", toLpt1 + plainDevice,
         "O dispositivo " + dir.file("plain.txt") +
             " da porta LPT1 (DispositivoLPT1) não é uma impressora: é um arquivo comum. Use um "
             "dispositivo de caractere, um FIFO ou tcp://ENDEREÇO:PORTA."},
        {"the same device saved for a printer of the service",
         "PrnTipo=0\r\nPrnPorta=LPT1\r\n" + plainDevice,
         {}},
        {"an installed printer that was removed",
         "PrnTipo=0\r\nPrnImpressora=1\r\nPrnDescricao=Cozinha",
         QStringLiteral("A impressora \"Cozinha\" não está mais instalada neste computador.")},
        {"another printer now in the saved place",
         "PrnTipo=0\r\nPrnImpressora=0\r\nPrnDescricao=Bar",
         QStringLiteral("A impressora \"Bar\" não está mais instalada neste computador.")},
        {"a missing device is the print's to name", toLpt1 + "DispositivoLPT1=/dev/nao-ha", {}},
        {"a network printer is not reached",
         toLpt1 + "DispositivoLPT1=tcp://nao-existe.invalid:1",
         {}},
        {"a character device", toLpt1 + "DispositivoLPT1=/dev/null", {}},
    };
    // One printer, at place 0. Place 1 with "Cozinha" therefore points past the list, while place
    // 0 with "Bar" points to a printer of another name; both are refused, so the saved name has to
    // match and not just the place.
    SetPrinterListForTesting({QStringLiteral("Caixa")}, QStringLiteral("Caixa"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("Caixa01.ini", "[Config]\r\n" + c.settings + "\r\n");
        EXPECT_EQ(CheckError(), c.error);
    }
    // The list is not part of the fixture and would stay in force for later tests.
    ClearPrinterListForTesting();
    // The check may look at destinations but must leave them as they were: the file keeps its
    // text, and neither FILE.TXT nor the missing device is created.
    EXPECT_EQ(dir.read("plain.txt"), "não apague");
    EXPECT_FALSE(QFile::exists(dir.file("FILE.TXT")));
    EXPECT_FALSE(QFile::exists("/dev/nao-ha"));
}

// Numbers that once made a print pad or feed for minutes are refused at once by the driver
// and the document builder, with nothing written.
TEST_F(PrintSetupCheckTest, HugeNumbersStopTheDriverBeforeAnyOutput)
{
    const struct
    {
        QByteArray setting;
        int min, max;
    } cases[] = {{"NumCol=2000000000", 1, 255}, {"PularLinhas=2000000000", -1, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.constData());
        // No PrnTipo is saved here; the destination comes from SetPort below.
        dir.write("Caixa01.ini", "[Config]\r\nVisualizar=N\xe3o\r\n" + c.setting + "\r\n");
        const QString expected = OutOfRange(QString::fromLatin1(c.setting), c.min, c.max);
        // The test does not fix which of these calls throws, only that one does and that its
        // message is the one CheckPrintSetup would give for the same range.
        try {
            TClassPrinter printer;
            printer.SetPort(QStringLiteral("FILE"));
            printer.Open();
            printer.PrintLn(QStringLiteral("x"));
            printer.Close();
            ADD_FAILURE() << "printed";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), expected);
        }
        // Making the document is enough to meet the bad number; no line has to be added.
        try {
            TMemoPrint document;
            ADD_FAILURE() << "the document was made";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
    EXPECT_FALSE(QFile::exists(dir.file("FILE.TXT")));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PrintSetupCheckTest, AnotherUsersLinkInPlaceOfFileTxtIsRefused)
{
    // This is a second TempAppDir, so the application path and computer name are set explicitly
    // after it, which makes dir's Caixa01.ini the file that is read.
    TempAppDir elsewhere;
    SetAppPathOverride(dir.path());
    SetComputerNameOverride(QStringLiteral("caixa01"));
    dir.write("Caixa01.ini", "[Config]\r\nPrnTipo=1\r\nPrnPorta= FILE \r\n");
    // The link stands where FILE.TXT would be written and points to a file that does not exist
    // yet, so following it for writing would create that file. The blanks round FILE in the
    // setting must not hide the destination from the check.
    const std::string planted =
        PlantForeignLink(dir.file("FILE.TXT"), elsewhere.file("criado-pelo-link"));
    // The helper answers with text: a "skip: " prefix means that the link could not be set up
    // here, empty means success, and other text fails the assertion below.
    if (planted.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << planted;
    ASSERT_EQ(planted, "");
    const QString error = CheckError();
    EXPECT_TRUE(error.contains(dir.file("FILE.TXT")) &&
                error.contains("link simbólico de outro usuário"))
        << error.toStdString();
    // Shows that the check refused the link without creating the file at its far end.
    EXPECT_FALSE(QFile::exists(elsewhere.file("criado-pelo-link")));
}

} // namespace
