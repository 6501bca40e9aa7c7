/*
 * Turns the command line into a StartOptions that either names the data folder to run with or
 * carries the text and exit code to end with. ReadCommandLine walks the arguments once and returns
 * at the first help, version or usage error, so a later argument is not looked at then. The data
 * folder is checked, or created, only after the whole line has been accepted.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kUsageError = 2;
constexpr int kFolderError = FolderErrorExitCode;

QString HelpText(const QString& defaultFolder)
{
    return QStringLiteral("Uso: fichas [--data-dir PASTA]\n"
                          "Emite fichas numeradas de produtos em impressoras de cupom.\n"
                          "\n"
                          "Opções:\n"
                          "  --data-dir PASTA  guarda o catálogo (Produtos.xml), o arquivo de\n"
                          "                    configuração e o FILE.TXT na PASTA, que precisa\n"
                          "                    existir; por exemplo, a pasta compartilhada de\n"
                          "                    vários caixas\n"
                          "  -h, --help        mostra esta ajuda e sai\n"
                          "  -v, --version     mostra a versão e sai\n"
                          "\n"
                          "Sem --data-dir, os arquivos ficam em %1\n")
        .arg(QDir::toNativeSeparators(defaultFolder));
}

// Leaves run false and adds the program's prefix and the line end, so callers pass the bare
// sentence. UsageError relies on that line end to put its hint on a second line.
StartOptions Stop(int exitCode, const QString& error)
{
    StartOptions options;
    options.exitCode = exitCode;
    options.error = QStringLiteral("fichas: ") + error + u'\n';
    return options;
}

StartOptions UsageError(const QString& error)
{
    StartOptions options = Stop(kUsageError, error);
    options.error += QStringLiteral("Use \"fichas --help\" para ver as opções.\n");
    return options;
}

StartOptions Run(const QString& folder)
{
    StartOptions options;
    options.run = true;
    options.dataFolder = folder;
    return options;
}

StartOptions UseNamedFolder(const QString& given)
{
    const QFileInfo info(given);
    // A relative path is resolved against the current directory now, so a later change of
    // directory does not move the data. From /srv, "dados/../caixa/" becomes /srv/caixa; the error
    // texts quote the path as it was typed.
    const QString folder = QDir::cleanPath(info.absoluteFilePath());
    if (!info.exists())
        return Stop(kFolderError, QStringLiteral("a pasta de dados não existe: %1").arg(given));
    if (!info.isDir())
        return Stop(kFolderError,
                    QStringLiteral("a pasta de dados não é uma pasta: %1").arg(given));
    return Run(folder);
}

StartOptions UseDefaultFolder(DataFolderRule rule)
{
    const QString folder = DefaultDataFolder(rule);
    // Only the operator's own folder is created, with any missing parents. Under another rule the
    // folder is passed on without a check here.
    if (rule == DataFolderRule::OperatorDataHome && !QFileInfo(folder).isDir() &&
        !QDir().mkpath(folder))
        return Stop(kFolderError,
                    QStringLiteral("não foi possível criar a pasta de dados %1").arg(folder));
    return Run(folder);
}

// The application object's own options, which it takes from the command line itself: a
// desktop that restores its session starts the program with -session, for one.
enum class QtOption
{
    None,
    Flag,
    WithValue
};

QtOption QtOptionOf(const QString& argument)
{
    static const QStringList withValue = {
        "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry",
        "-qwindowicon", "-qwindowtitle",       "-session",       "-display", "-geometry",
        "-style",       "-stylesheet",         "-name",          "-title"};
    static const QStringList flags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    // The part before "=" decides the option: "-style=fusion" carries its value and counts as a
    // flag, while a bare "-style" takes the next argument. Flags are compared whole, so "-sync=1"
    // is not recognised and ends as an unknown option.
    const QString name = argument.section(u'=', 0, 0);
    if (flags.contains(argument))
        return QtOption::Flag;
    if (withValue.contains(name))
        return name.size() < argument.size() ? QtOption::Flag : QtOption::WithValue;
    return QtOption::None;
}

} // namespace

StartOptions ReadCommandLine(const QStringList& arguments, DataFolderRule rule)
{
    QString dataDir;
    bool dataDirGiven = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The program takes no positional arguments, so "--" only makes whatever follows it an
        // error, even a second "--". An empty argument and a lone "-" are refused here too.
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-"))
            return UsageError(QStringLiteral("argumento inesperado: %1").arg(argument));
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            // The defaults, run false and exit code 0, already mean a successful end.
            StartOptions options;
            options.output = HelpText(DefaultDataFolder(rule));
            return options;
        } else if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
            StartOptions options;
            options.output = QStringLiteral("fichas %1\n").arg(QStringLiteral(FICHAS_VERSION));
            return options;
        } else if (argument == QLatin1String("--data-dir")) {
            if (i + 1 == arguments.size())
                return UsageError(QStringLiteral("falta a pasta depois de --data-dir"));
            // Takes the next argument whatever it looks like: "--data-dir --help" names a folder
            // called "--help". When the option is repeated, the last folder counts.
            dataDir = arguments[++i];
            dataDirGiven = true;
        } else if (argument.startsWith(QLatin1String("--data-dir="))) {
            // sizeof includes the closing null, so one less gives the 11 characters of the prefix,
            // and "--data-dir=/srv/caixa" leaves "/srv/caixa".
            dataDir = argument.mid(qsizetype(sizeof "--data-dir=") - 1);
            dataDirGiven = true;
        } else if (const QtOption qt = QtOptionOf(argument); qt != QtOption::None) {
            // Steps over the option's value so that the loop does not read it as an argument of
            // its own. argument still refers to the option after the step, so the message names
            // the right one.
            if (qt == QtOption::WithValue && ++i == arguments.size())
                return UsageError(QStringLiteral("falta o valor de %1").arg(argument));
        } else {
            return UsageError(QStringLiteral("opção desconhecida: %1").arg(argument));
        }
        // Catches "--data-dir=" and an empty next argument as a usage error, code 2; further on
        // they would count as a missing folder, code 1.
        if (dataDirGiven && dataDir.isEmpty())
            return UsageError(QStringLiteral("falta a pasta depois de --data-dir"));
    }
    return dataDirGiven ? UseNamedFolder(dataDir) : UseDefaultFolder(rule);
}
