#include "print/TDirectMode.h"

#include "common/AppError.h"
#include "common/CodePage.h"
#include "common/Seams.h"
#include "print/Code128.h"
#include "print/TDirectOutput.h"
#include "print/TPrintUnconfirmed.h"
#include "print/TPrinterPort.h"
#include "print/TPrinterSetup.h"
#include "print/TStatusRequests.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <map>
#include <optional>

namespace {

std::function<void(const QString&)>& FileOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

std::function<bool(const QString&)>& ViewerLauncher()
{
    static std::function<bool(const QString&)> launcher;
    return launcher;
}

// A viewer that cannot start fails the same way at every print; the operator hears of it
// once per run, when the caller takes the warning.
bool g_viewerFailed = false;
bool g_viewerWarningPending = false;

const bool g_seam = RegisterSeam([] {
    FileOpener() = nullptr;
    ViewerLauncher() = nullptr;
    g_viewerFailed = false;
    g_viewerWarningPending = false;
});

} // namespace

std::optional<QByteArray> TDirectMode::CutBytes(const QString& command)
{
    QByteArray bytes;
    for (const QString& item : command.split(u',')) {
        const QString code = item.trimmed();
        if (code.size() < 2 || code.size() > 4 || code.at(0) != u'#')
            return std::nullopt;
        bool ok = false;
        const int value = code.mid(1).toInt(&ok, 10);
        if (!ok || value < 0 || value > 255 || !code.at(1).isDigit())
            return std::nullopt;
        bytes.append(char(value));
    }
    return bytes;
}

namespace {

// The byte of every UTF-16 code unit in the code page of direct output, made from the
// two conversions each line goes through: to the ANSI code page, then from it to the
// output's. With it a line turns into bytes by lookup alone.
QByteArray MakeOutputTable(int codePage)
{
    QString units(0x10000, Qt::Uninitialized);
    for (int c = 0; c < 0x10000; ++c)
        units[c] = QChar(QChar::isSurrogate(char32_t(c)) ? u'?' : char16_t(c));
    return ConvertCodePage(WideToCodePage(units, CP_ANSI), codePage, CP_WINDOWS1252);
}

// Both code pages that direct output uses, built together the first time any thread needs
// one; the language guarantees one build however many threads print at once.
const QByteArray& OutputTable(int codePage)
{
    static const std::map<int, QByteArray> tables = {
        {CP_IBM860, MakeOutputTable(CP_IBM860)},
        {CP_WINDOWS1252, MakeOutputTable(CP_WINDOWS1252)},
    };
    const auto found = tables.find(codePage);
    return found != tables.end() ? found->second : tables.at(CP_IBM860);
}

void AppendInCodePage(QByteArray& bytes, const QString& text, const QByteArray& table)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + text.size());
    char* out = bytes.data() + start;
    const char* lookup = table.constData();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = p + text.size();
    for (; p < end; ++p) {
        // A character outside the basic plane is one character, so one "?".
        if (QChar::isHighSurrogate(*p) && p + 1 < end && QChar::isLowSurrogate(p[1]))
            ++p;
        *out++ = lookup[*p];
    }
    bytes.resize(out - bytes.constData());
}

} // namespace

TDirectMode::TDirectMode(std::unique_ptr<TDirectOutput> output, TPrinterSetup& setup,
                         std::function<void(const QString&)> printAsText)
    : FOutput(std::move(output)), FSetup(setup), FPrintAsText(std::move(printAsText))
{}

TDirectMode::~TDirectMode() = default;

void TDirectMode::SetFileOpener(std::function<void(const QString&)> opener)
{
    FileOpener() = std::move(opener);
}

void TDirectMode::SetViewerLauncher(std::function<bool(const QString&)> launcher)
{
    ViewerLauncher() = std::move(launcher);
}

QString TDirectMode::TakeViewerWarning()
{
    if (!g_viewerWarningPending)
        return QString();
    g_viewerWarningPending = false;
    return QStringLiteral("O arquivo FILE.TXT foi gravado, mas não foi possível abri-lo no "
                          "visualizador de textos. Abra-o pela pasta do programa: %1")
        .arg(QDir::toNativeSeparators(TPrinterPort::FileTxtPath()));
}

void TDirectMode::AskBeforePrinting()
{
    if (!FOutput)
        return;
    const TStatusReply reply = TStatusRequests::Ask(*FOutput, TPrinterPort::Target(FSetup.Port),
                                                    TStatusRequests::BeforeWait());
    FAnswered = reply.outcome == TStatusReply::Answered;
    if (!FAnswered)
        return;
    if (const QString stop = PrinterStopMessage(reply.status); !stop.isEmpty()) {
        FOutput.reset();
        throw AppError(stop);
    }
    TStatusRequests::NoteWarning(reply.status);
}

namespace {

// "Ficha não confirmada pela impressora", named after what printed.
QString UnconfirmedText(const QString& title)
{
    if (title == QLatin1String("VALE"))
        return QStringLiteral("Ficha não confirmada pela impressora");
    if (title == QLatin1String("RELATORIO"))
        return QStringLiteral("Relatório não confirmado pela impressora");
    if (title == QLatin1String("TESTE"))
        return QStringLiteral("Página de teste não confirmada pela impressora");
    return QStringLiteral("Impressão não confirmada pela impressora");
}

} // namespace

// A printer that answered before the print and keeps silent after it has most likely stopped
// taking bytes midway; the operator looks at the paper rather than trusting it printed.
void TDirectMode::ConfirmPrint()
{
    const std::optional<PrinterStatus> status = FOutput->AskStatus(TStatusRequests::AfterWait());
    QString cause;
    if (!status)
        cause = QStringLiteral("Impressora parou de responder");
    else
        cause = PrinterStopMessage(*status);
    if (!cause.isEmpty()) {
        FOutput.reset();
        throw TPrintUnconfirmed(UnconfirmedText(FTitle) + QStringLiteral(": ") + cause);
    }
    TStatusRequests::NoteWarning(*status);
}

void TDirectMode::PrintText(const QString& text, bool)
{
    if (!FOutput)
        return;
    FLineBytes.resize(0);
    AppendInCodePage(FLineBytes, text, OutputTable(FSetup.FixCodePage()));
    FLineBytes.append("\r\n", 2);
    FOutput->Write(FLineBytes);
}

void TDirectMode::CutPaper(bool total)
{
    const QString& command = total ? FSetup.CutTotal : FSetup.PartialCut;
    if (const auto bytes = CutBytes(command); bytes && FOutput) {
        FSetup.FixCodePage();
        FOutput->Write(*bytes + "\r\n");
        return;
    }
    // A setting that holds a keyword itself (CorteParcial=CORTARPAPEL) would cut again
    // and again: the setting goes out as text, its keywords not acted on.
    FPrintAsText(command);
}

void TDirectMode::Barcode(const QString& digits)
{
    if (!FOutput || FSetup.Port == TPrinterPort::FileTxt())
        return;
    FOutput->Write(Code128::EscPos(digits));
}

void TDirectMode::OpenDrawer()
{
    if (!FOutput || FSetup.Port == TPrinterPort::FileTxt())
        return;
    static const QByteArray Pulse("\x1B\x70\x00\x19\xFA", 5);
    FOutput->Write(Pulse);
}

void TDirectMode::CutCommand(int number)
{
    CutPaper(number == 1);
}

int TDirectMode::ColCount() const
{
    return FSetup.Column;
}

void TDirectMode::Finish()
{
    if (!FOutput)
        return;
    if (FAnswered)
        ConfirmPrint();
    FOutput->Close();
    FOutput.reset();
    if (FSetup.Port == TPrinterPort::FileTxt() && QFileInfo::exists(TPrinterPort::FileTxtPath()))
        ShowFileTxt();
}

void TDirectMode::ShowFileTxt()
{
    const QString file = TPrinterPort::FileTxtPath();
    bool started = true;
    if (FileOpener())
        FileOpener()(file);
    else if (ViewerLauncher())
        started = ViewerLauncher()(file);
    else
        started = QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    // The voucher is printed whatever the viewer does, so this is no error of the print.
    if (!started && !g_viewerFailed) {
        g_viewerFailed = true;
        g_viewerWarningPending = true;
    }
}
