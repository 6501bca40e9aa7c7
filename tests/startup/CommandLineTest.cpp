/*
 * Feeds argument lists to ReadCommandLine and checks the StartOptions it returns, without starting
 * the program. A table of cases covers the runs that end at once: help and version with exit code
 * 0, usage errors with code 2. The remaining tests cover the data folder, which is either accepted
 * and handed on as an absolute path or refused with code 1. Arguments are taken from left to
 * right, and the first one that ends the run decides the outcome.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kHint = QStringLiteral("Use \"fichas --help\" para ver as opções.\n");

struct OptionCase
{
    // Also becomes part of the GoogleTest test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    QStringList arguments;
    int exitCode;
    QString output; // its beginning
    QString error;  // whole
};

// GoogleTest finds this function by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* out)
{
    *out << c.name;
}

class OptionTest : public ::testing::TestWithParam<OptionCase>
{};

TEST_P(OptionTest, AnswersAndEndsTheRun)
{
    const OptionCase& c = GetParam();
    const StartOptions options = ReadCommandLine(c.arguments, DataFolderRule::BesideProgram);
    EXPECT_FALSE(options.run);
    EXPECT_EQ(options.exitCode, c.exitCode);
    // Only the beginning is compared, which lets the help cases give the first line and leave the
    // option list free to change.
    EXPECT_EQ(options.output.left(c.output.size()), c.output);
    // An empty expectation would match the beginning of whatever was printed, so emptiness is
    // checked separately.
    EXPECT_EQ(c.output.isEmpty(), options.output.isEmpty());
    EXPECT_EQ(options.error, c.error);
}

// FICHAS_VERSION has to be a string literal, because it is joined to its neighbours by the
// preprocessor's literal concatenation.
const QString kVersion = QStringLiteral("fichas " FICHAS_VERSION "\n");

// Order matters in the mixed cases: "--help --nada" prints the help and gives 0, while "-x --help"
// reports -x and gives 2. After "--" nothing is an option any more, so "--help" there is an
// unexpected argument. A flag given a value is reported as unknown, with the value included.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionTest,
    ::testing::Values(
        OptionCase{"Help", {"--help"}, 0, "Uso: fichas [--data-dir PASTA]\n", ""},
        OptionCase{"ShortHelp", {"-h"}, 0, "Uso: fichas", ""},
        OptionCase{"HelpBeforeAWrongOption", {"--help", "--nada"}, 0, "Uso: fichas", ""},
        OptionCase{"Version", {"--version"}, 0, kVersion, ""},
        OptionCase{"ShortVersion", {"-v"}, 0, kVersion, ""},
        OptionCase{"VersionAfterAFolder", {"--data-dir", "/", "--version"}, 0, kVersion, ""},
        OptionCase{"Unknown", {"--nada"}, 2, "", "fichas: opção desconhecida: --nada\n" + kHint},
        OptionCase{"UnknownBeforeHelp",
                   {"-x", "--help"},
                   2,
                   "",
                   "fichas: opção desconhecida: -x\n" + kHint},
        OptionCase{"ValueOfAFlag",
                   {"--help=sim"},
                   2,
                   "",
                   "fichas: opção desconhecida: --help=sim\n" + kHint},
        OptionCase{"QtOptionWithoutItsValue",
                   {"-session"},
                   2,
                   "",
                   "fichas: falta o valor de -session\n" + kHint},
        OptionCase{"FolderMissing",
                   {"--data-dir"},
                   2,
                   "",
                   "fichas: falta a pasta depois de --data-dir\n" + kHint},
        OptionCase{"FolderEmpty",
                   {"--data-dir="},
                   2,
                   "",
                   "fichas: falta a pasta depois de --data-dir\n" + kHint},
        OptionCase{"Argument",
                   {"Produtos.xml"},
                   2,
                   "",
                   "fichas: argumento inesperado: Produtos.xml\n" + kHint},
        OptionCase{"ArgumentAfterTheEndOfOptions",
                   {"--", "--help"},
                   2,
                   "",
                   "fichas: argumento inesperado: --help\n" + kHint}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpNamesTheFolderUsedWithoutTheOption)
{
    // The closing line of the help depends on the rule, so both rules are tried and each must name
    // its own default folder.
    for (DataFolderRule rule : {DataFolderRule::BesideProgram, DataFolderRule::OperatorDataHome}) {
        const StartOptions options = ReadCommandLine({"--help"}, rule);
        EXPECT_TRUE(
            options.output.endsWith(QStringLiteral("Sem --data-dir, os arquivos ficam em %1\n")
                                        .arg(DefaultDataFolder(rule))))
            << options.output.toStdString();
    }
}

class DataDirTest : public ::testing::Test
{
protected:
    // EXPECT is used because the fatal ASSERT macros return from the function, which a constructor
    // does not allow.
    DataDirTest() { EXPECT_TRUE(QDir(root.path()).mkdir("compartilhada")); }

    QTemporaryDir root;
    // Built from root, so it has to be declared after it: members are initialised in the order of
    // declaration.
    QString shared = root.path() + QStringLiteral("/compartilhada");
};

TEST_F(DataDirTest, NamedFolderIsUsedAsGivenInEitherForm)
{
    const QString previous = QDir::currentPath();
    // The relative case "compartilhada" resolves against the current folder, which is therefore
    // moved to root and put back at the end.
    QDir::setCurrent(root.path());
    const struct
    {
        QStringList arguments;
    } cases[] = {{{"--data-dir", shared}},
                 {{"--data-dir=" + shared}},
                 {{"--data-dir", shared + "/"}},
                 {{"--data-dir", "compartilhada"}},
                 {{"--data-dir", "/", "--data-dir", shared}},
                 // Left to the application object, as a restored desktop session gives them.
                 {{"-session", "1a2b3c", "--data-dir", shared}},
                 {{"-platform=offscreen", "-reverse", "--data-dir", shared}}};
    for (const auto& c : cases) {
        const StartOptions options = ReadCommandLine(c.arguments, DataFolderRule::BesideProgram);
        EXPECT_TRUE(options.run) << c.arguments.join(' ').toStdString();
        // Each form ends up as the same absolute path: a trailing slash is dropped, a relative
        // name is completed, and of two --data-dir options the last one wins.
        EXPECT_EQ(options.dataFolder, shared) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.output + options.error, "");
    }
    QDir::setCurrent(previous);
}

TEST_F(DataDirTest, FolderThatIsMissingOrNoFolderStopsTheRun)
{
    QFile file(root.path() + QStringLiteral("/Produtos.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missing = root.path() + QStringLiteral("/nenhuma");
    const struct
    {
        QString folder;
        QString error;
    } cases[] = {
        {missing, "fichas: a pasta de dados não existe: " + missing + "\n"},
        {file.fileName(), "fichas: a pasta de dados não é uma pasta: " + file.fileName() + "\n"}};
    // A folder named by the operator is never created, not even under OperatorDataHome, the rule
    // whose default folder is made on demand.
    for (const auto& c : cases) {
        for (DataFolderRule rule :
             {DataFolderRule::BesideProgram, DataFolderRule::OperatorDataHome}) {
            const StartOptions options = ReadCommandLine({"--data-dir", c.folder}, rule);
            EXPECT_FALSE(options.run);
            // Code 1 marks a folder that cannot be used; code 2 is kept for a wrong command line.
            EXPECT_EQ(options.exitCode, 1);
            EXPECT_EQ(options.error, c.error);
            EXPECT_EQ(options.output, "");
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
