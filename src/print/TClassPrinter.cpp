#include "print/TClassPrinter.h"

#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/Clock.h"
#include "common/CodePage.h"
#include "common/DataFileLink.h"
#include "common/SystemError.h"
#include "common/TextUtils.h"
#include "print/TDirectOutput.h"
#include "print/TPrinterPort.h"
#include "settings/SettingRanges.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>

namespace {

const QString kNone = QStringLiteral("NONE");
const QString kFileTxt = QStringLiteral("FILE.TXT");
const QString kCutCommand = QStringLiteral("CORTARPAPEL");
const QString kSkipCommand = QStringLiteral("PULARLINHAS");
const QString kFontCommand = QStringLiteral("TAMANHOFONTE");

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

// The usual message, and beneath it the device, address or file and why it did not open.
QString PortOpenError(const QString& failure)
{
    QString message = QStringLiteral("@Erro ao abrir a porta da impressora!");
    if (!failure.isEmpty())
        message += u'\n' + failure;
    return message;
}

// Removes the characters of code 32 or less at both ends, as the port name and the
// continuation of a long line are trimmed.
QString TrimControl(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// Port as Open normalises it: "NONE" for none (a print job), "FILE.TXT" for the file; any
// other name stays as it is, untrimmed.
QString NormalisedPort(const QString& port)
{
    const QString trimmed = TrimControl(port);
    if (trimmed.isEmpty())
        return kNone;
    if (trimmed == QLatin1String("FILE"))
        return kFileTxt;
    return port;
}

// The number of a line command: every decimal digit of the line, in order; 0 when there
// is none or it does not fit an int.
int CommandNumber(const QString& line)
{
    qint64 number = 0;
    bool any = false;
    for (QChar c : line) {
        if (c < u'0' || c > u'9')
            continue;
        any = true;
        number = number * 10 + (c.unicode() - u'0');
        if (number > std::numeric_limits<int>::max())
            return 0;
    }
    return any ? int(number) : 0;
}

TPrintFontSize PointsToFontSize(int points)
{
    switch (points) {
    case 10:
        return pfs10;
    case 12:
        return pfs12;
    case 14:
        return pfs14;
    default:
        return pfs08;
    }
}

int FontSizeToPoints(TPrintFontSize size)
{
    switch (size) {
    case pfs10:
        return 10;
    case pfs12:
        return 12;
    case pfs14:
        return 14;
    default:
        return 8;
    }
}

int FontSizeColumns(TPrintFontSize size)
{
    switch (size) {
    case pfs10:
        return 33;
    case pfs12:
        return 28;
    case pfs14:
        return 24;
    default:
        return 40;
    }
}

// A cut written as "#27,#109" names the bytes to send; any other text is sent as text.
std::optional<QByteArray> CutBytes(const QString& command)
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

// The byte of every UTF-16 code unit in the code page of direct output, made from the
// two conversions each line goes through: to the ANSI code page, then from it to the
// output's. Built once per code page, it turns a line into bytes by lookup alone.
const QByteArray& OutputTable(int codePage)
{
    static std::map<int, QByteArray> tables;
    QByteArray& table = tables[codePage];
    if (table.isEmpty()) {
        QString units(0x10000, Qt::Uninitialized);
        for (int c = 0; c < 0x10000; ++c)
            units[c] = QChar(QChar::isSurrogate(char32_t(c)) ? u'?' : char16_t(c));
        table = ConvertCodePage(WideToCodePage(units, CP_ANSI), codePage, CP_WINDOWS1252);
    }
    return table;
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

// Whether the keyword stands anywhere in the line; every printed line is searched for
// three keywords, so this stays a plain scan.
bool Holds(QStringView line, QStringView keyword)
{
    const QChar first = keyword.front();
    for (qsizetype i = 0, last = line.size() - keyword.size(); i <= last; ++i)
        if (line[i] == first && line.sliced(i, keyword.size()) == keyword)
            return true;
    return false;
}

// The setup names a font the machine may not have (the default comes from another
// system); receipts need a fixed pitch, so the fallback is the system's fixed font.
QString FontFamily(const QString& name)
{
    if (QFontDatabase::hasFamily(name))
        return name;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

} // namespace

TClassPrinter::TClassPrinter(QPainter*)
{
    LoadPrinterSetup();
}

// The owner closes the driver first. One abandoned by a failing print asks the printing
// service to cancel the job it started; where the service cannot, what was drawn prints.
TClassPrinter::~TClassPrinter()
{
    if (FJobPainter && FJobPainter->isActive()) {
        FPrinter->abort();
        FJobPainter->end();
    }
}

void TClassPrinter::SetFileOpener(std::function<void(const QString&)> opener)
{
    FileOpener() = std::move(opener);
}

void TClassPrinter::SetViewerLauncher(std::function<bool(const QString&)> launcher)
{
    ViewerLauncher() = std::move(launcher);
}

QString TClassPrinter::TakeViewerWarning()
{
    if (!g_viewerWarningPending)
        return QString();
    g_viewerWarningPending = false;
    return QStringLiteral("O arquivo FILE.TXT foi gravado, mas não foi possível abri-lo no "
                          "visualizador de textos. Abra-o pela pasta do programa: %1")
        .arg(QDir::toNativeSeparators(AppPath() + kFileTxt));
}

void TClassPrinter::CheckPort(const QString& port)
{
    const QString normalised = NormalisedPort(port);
    if (normalised == kFileTxt)
        RequireNoForeignLink(AppPath() + kFileTxt);
    else if (normalised != kNone)
        TPrinterPort::CheckDevice(normalised);
}

void TClassPrinter::LoadPrinterSetup()
{
    const int numCol = GetConfigIntInRange(SettingsKeys::NumCol, 40);
    FColumn = numCol;
    FSeparateLines = GetConfigBool(SettingsKeys::SepararLinhas, true);
    FLineJump = GetConfigIntInRange(SettingsKeys::PularLinhas, 7);
    FPartialCut = GetConfigStr(SettingsKeys::CorteParcial, QStringLiteral("#27,#109"));
    FCutTotal = GetConfigStr(SettingsKeys::CorteTotal, QStringLiteral("#27,#119"));
    FFontName = GetConfigStr(SettingsKeys::NomeFonte, QStringLiteral("Consolas"));
    FFontBold = GetConfigBool(SettingsKeys::Negrito, false);
    FFontSize = GetConfigIntInRange(SettingsKeys::TamFonte, 8);

    if (ConfigKeyExists(SettingsKeys::Visualizar))
        return;
    SetConfigInt(SettingsKeys::NumCol, numCol);
    SetConfigBool(SettingsKeys::SepararLinhas, FSeparateLines);
    SetConfigInt(SettingsKeys::PularLinhas, FLineJump);
    SetConfigStr(SettingsKeys::CorteParcial, FPartialCut);
    SetConfigStr(SettingsKeys::CorteTotal, FCutTotal);
    SetConfigStr(SettingsKeys::NomeFonte, FFontName);
    SetConfigBool(SettingsKeys::Negrito, FFontBold);
    SetConfigInt(SettingsKeys::TamFonte, FFontSize);
    SetConfigStr(SettingsKeys::Header1, QString());
    SetConfigStr(SettingsKeys::Header2, QString());
    SetConfigBool(SettingsKeys::Assinatura, false);
    SetConfigBool(SettingsKeys::Visualizar, false);
}

void TClassPrinter::Open(QPainter* pCanvas)
{
    OpenOutput(pCanvas);
}

void TClassPrinter::OpenOutput(QPainter* pCanvas)
{
    FPort = NormalisedPort(FPort);
    DirectPrinter = FPort != kNone;

    if (DirectPrinter) {
        QString target = AppPath() + kFileTxt;
        TDirectOutput::Target how = TDirectOutput::Target::DataFile;
        if (FPort != kFileTxt) {
            target = TPrinterPort::Target(FPort);
            how = TPrinterPort::ConfiguredDevice(FPort).isEmpty() || TPrinterPort::IsNetwork(target)
                      ? TDirectOutput::Target::Path
                      : TDirectOutput::Target::PortDevice;
        }
        QString failure;
        PrintFile = TDirectOutput::Open(target, FPort, how, &failure);
        if (!PrintFile)
            throw AppError(PortOpenError(failure));
    } else {
        OutIsPrinter = pCanvas == nullptr;
        FPrinter =
            std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        FPrinter->setDocName(FTitle);
        if (OutIsPrinter) {
            FJobPainter = std::make_unique<QPainter>();
            FCanvas = FJobPainter.get();
        } else {
            FCanvas = pCanvas;
        }
    }

    LoadPrinterSetup();
    if (!DirectPrinter)
        SetupCanvas();
}

void TClassPrinter::SetupCanvas()
{
    FFont = QFont(FontFamily(FFontName));
    FFont.setPointSize(qMax(1, FFontSize));
    if (FCanvas && FCanvas->isActive())
        FCanvas->setFont(FFont);
    FColY = Visualize() ? Metrics().horizontalAdvance(u'X') : 0;
    FColumn = ColCount();
}

QFontMetrics TClassPrinter::Metrics() const
{
    if (FCanvas && FCanvas->device())
        return QFontMetrics(FFont, FCanvas->device());
    if (FPrinter)
        return QFontMetrics(FFont, FPrinter.get());
    return QFontMetrics(FFont);
}

bool TClassPrinter::JobStarted() const
{
    return FJobPainter && FJobPainter->isActive();
}

void TClassPrinter::StartJob()
{
    if (!FJobPainter->begin(FPrinter.get()))
        throw AppError(QStringLiteral("Não foi possível iniciar a impressão em \"%1\".")
                           .arg(FPrinter->printerName()));
    FJobPainter->setFont(FFont);
}

void TClassPrinter::EndJob()
{
    if (!FJobPainter->end())
        throw AppError(QStringLiteral("Não foi possível concluir a impressão em \"%1\".")
                           .arg(FPrinter->printerName()));
}

void TClassPrinter::Close()
{
    CloseOutput();
}

void TClassPrinter::CloseOutput()
{
    for (int i = 0; i < FLineJump; ++i)
        PrintLn(QStringLiteral(" "), false);
    CutPaper(false);

    if (DirectPrinter) {
        if (!PrintFile)
            return;
        PrintFile->Close();
        PrintFile.reset();
        const QString file = AppPath() + kFileTxt;
        if (FPort == kFileTxt && QFileInfo::exists(file)) {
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
        return;
    }

    if (OutIsPrinter && JobStarted())
        EndJob();
    FCanvas = nullptr;
    FJobPainter.reset();
    FPrinter.reset();
}

void TClassPrinter::PrintLn(const QString& pText, bool xBold)
{
    PrintLine(pText, xBold, true);
}

void TClassPrinter::PrintLine(const QString& pText, bool xBold, bool actOnCommands)
{
    QString line = pText;
    for (;;) {
        if (actOnCommands && Holds(line, kCutCommand)) {
            HandleCutCommand(CommandNumber(line));
            return;
        }
        if (actOnCommands && Holds(line, kSkipCommand)) {
            HandleSkipCommand(CommandNumber(line));
            return;
        }
        if (actOnCommands && Holds(line, kFontCommand)) {
            HandleFontCommand(CommandNumber(line));
            return;
        }
        Print(line.size() <= FColumn ? line : line.left(FColumn), xBold);
        if (!DirectPrinter)
            AdvanceLine();
        if (line.size() <= FColumn)
            return;
        line = TrimControl(line.mid(FColumn));
        if (line.isEmpty())
            return;
    }
}

void TClassPrinter::AdvanceLine()
{
    FLineX += IncLine;
    if (!FCanvas || !FCanvas->device() || FLineX <= FCanvas->device()->height() - 10)
        return;
    if (OutIsPrinter) {
        if (JobStarted()) {
            FPrinter->newPage();
            FLineX = 0;
        }
        return;
    }
    // A canvas handed in gets a new page only when it is paged, such as a printer's;
    // anything else simply runs on below its edge.
    if (auto* paged = dynamic_cast<QPagedPaintDevice*>(FCanvas->device())) {
        paged->newPage();
        FLineX = 0;
    }
}

void TClassPrinter::Print(const QString& pText, bool xBold)
{
    if (FgCod == 0)
        FgCod = FPort == kFileTxt ? CP_WINDOWS1252 : CP_IBM860;

    if (DirectPrinter) {
        if (!PrintFile)
            return;
        FLineBytes.resize(0);
        AppendInCodePage(FLineBytes, pText, OutputTable(FgCod));
        FLineBytes.append("\r\n", 2);
        PrintFile->Write(FLineBytes);
        return;
    }

    if (!FCanvas)
        return;
    if (OutIsPrinter && !JobStarted())
        StartJob();
    FFont.setBold(xBold || FFontBold);
    FFont.setPointSize(qMax(1, FFontSize));
    FCanvas->setFont(FFont);
    const QFontMetrics metrics = Metrics();
    FCanvas->drawText(QPoint(FColY, FLineX + metrics.ascent()), pText);
    IncLine = metrics.height();
}

void TClassPrinter::CutPaper(bool Total)
{
    if (!DirectPrinter)
        return;
    const QString& command = Total ? FCutTotal : FPartialCut;
    if (const auto bytes = CutBytes(command); bytes && PrintFile) {
        if (FgCod == 0)
            FgCod = FPort == kFileTxt ? CP_WINDOWS1252 : CP_IBM860;
        PrintFile->Write(*bytes + "\r\n");
        return;
    }
    // A setting that holds a keyword itself (CorteParcial=CORTARPAPEL) would cut again
    // and again: the setting goes out as text, its keywords not acted on.
    PrintLine(command, false, false);
}

void TClassPrinter::HandleCutCommand(int number)
{
    if (DirectPrinter) {
        CutPaper(number == 1);
        return;
    }
    if (OutIsPrinter && JobStarted()) {
        EndJob();
        StartJob();
        FLineX = 0;
    }
}

void TClassPrinter::HandleSkipCommand(int number)
{
    for (int i = 0; i < number; ++i)
        PrintLn(QStringLiteral(" "), false);
}

void TClassPrinter::HandleFontCommand(int number)
{
    if (!DirectPrinter)
        SetFontSize(PointsToFontSize(number));
}

void TClassPrinter::LineTo(Qt::PenStyle)
{
    PrintLn(ReplicateStr(QStringLiteral("-"), FColumn), !DirectPrinter);
}

void TClassPrinter::PrintHead(const QString& pEmpresa, const QString& pText)
{
    LineTo();
    PrintLn(PadCenter(pEmpresa, FColumn), true);
    PrintLn(PadCenter(pText, FColumn), true);
    PrintLn(PadCenter(ClockNow().toString(QStringLiteral("dd/MM/yyyy - HH:mm")), FColumn), true);
    LineTo();
}

void TClassPrinter::PrintFooter(const QString& pText)
{
    LineTo();
    PrintLn(PadCenter(pText, FColumn), true);
    LineTo();
}

void TClassPrinter::Rectangle(int X1, int Y1, int X2, int Y2)
{
    if (DirectPrinter || !FCanvas)
        return;
    if (OutIsPrinter && !JobStarted())
        StartJob();
    FCanvas->drawRect(QRect(X1, Y1, X2 - X1, Y2 - Y1).normalized());
}

int TClassPrinter::ColCount() const
{
    if (DirectPrinter)
        return FColumn;
    return FontSizeColumns(PointsToFontSize(FFontSize));
}

int TClassPrinter::ColWidth() const
{
    if (DirectPrinter)
        return ColCount();
    return Metrics().horizontalAdvance(u'X') * ColCount();
}

TPrnDialogoResult TClassPrinter::GetPrinterSetting()
{
    const TClassPrinter other;
    TPrnDialogoResult result;
    result.Port = other.Port();
    result.NumCol = other.Column();
    result.PrinterName = QPrinterInfo::defaultPrinterName();
    result.Copies = 1;
    result.PrinterIndex = -1;
    result.PrinterType = tiWindows;
    return result;
}

void TClassPrinter::SetPrinterIndex(int index)
{
    if (!FPrinter)
        return;
    if (index < 0) {
        FPrinter->setPrinterName(QPrinterInfo::defaultPrinterName());
        return;
    }
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (index >= printers.size())
        throw AppError(QStringLiteral("Impressora %1 não encontrada.").arg(index));
    FPrinter->setPrinterName(printers.at(index).printerName());
}

void TClassPrinter::SetCopies(int copies)
{
    if (FPrinter)
        FPrinter->setCopyCount(qMax(1, copies));
}

TPrintFontSize TClassPrinter::FontSize() const
{
    return PointsToFontSize(FFontSize);
}

void TClassPrinter::SetFontSize(TPrintFontSize value)
{
    if (DirectPrinter)
        return;
    FFontSize = FontSizeToPoints(value);
    FColumn = ColCount();
}

QString TClassPrinter::Header1() const
{
    return GetConfigStr(SettingsKeys::Header1, QString());
}

QString TClassPrinter::Header2() const
{
    return GetConfigStr(SettingsKeys::Header2, QString());
}

bool TClassPrinter::Signature() const
{
    return GetConfigBool(SettingsKeys::Assinatura, true);
}

bool TClassPrinter::Visualize() const
{
    return GetConfigBool(SettingsKeys::Visualizar, false);
}
