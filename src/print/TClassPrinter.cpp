#include "print/TClassPrinter.h"

#include "common/AppError.h"
#include "common/Clock.h"
#include "common/DataFileLink.h"
#include "common/TextUtils.h"
#include "print/TCanvasMode.h"
#include "print/TDirectMode.h"
#include "print/TDirectOutput.h"
#include "print/TPrinterPort.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QDateTime>
#include <QRect>

namespace {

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
    // Both loops stop where the ends meet, so text of blanks alone gives an empty string. A
    // no-break space, code 160, is kept, where QString::trimmed would remove it.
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
        return TPrinterPort::None();
    if (trimmed == QLatin1String("FILE"))
        return TPrinterPort::FileTxt();
    return port;
}

// The line's text cut before its whole end so that the two fit columns; as it is when it fits,
// or when the end alone would not.
QString WithWholeEnd(const TDocumentLine& line, int columns)
{
    const qsizetype end = line.wholeEnd;
    if (end <= 0 || line.text.size() <= columns || end > columns || end > line.text.size())
        return line.text;
    return line.text.left(columns - end) + line.text.right(end);
}

} // namespace

// The canvas mode receives FSetup before Load fills it, which works because its constructor only
// stores the reference. FMode is set from the start, so ColCount and the print calls have a mode
// to go to before Open.
TClassPrinter::TClassPrinter(QPainter*)
    : FCanvasMode(std::make_unique<TCanvasMode>(FSetup)), FMode(FCanvasMode.get())
{
    FSetup.Load();
}

// The owner closes the driver first; a driver abandoned by a failing print drops what its
// mode still holds.
TClassPrinter::~TClassPrinter() = default;

void TClassPrinter::SetFileOpener(std::function<void(const QString&)> opener)
{
    TDirectMode::SetFileOpener(std::move(opener));
}

void TClassPrinter::SetViewerLauncher(std::function<bool(const QString&)> launcher)
{
    TDirectMode::SetViewerLauncher(std::move(launcher));
}

QString TClassPrinter::TakeViewerWarning()
{
    return TDirectMode::TakeViewerWarning();
}

QString TClassPrinter::TakePrinterWarning()
{
    return TStatusRequests::TakeWarning();
}

// The port is opened only after every test has passed; otherwise a default reply returns with no
// device touched. Silence::Respect leaves alone a printer already marked silent, while AskAgain
// skips that test.
TStatusReply TClassPrinter::AskPrinter(const QString& port, TStatusRequests::Silence silence)
{
    const QString normalised = NormalisedPort(port);
    if (normalised == TPrinterPort::None() || !TStatusRequests::Enabled() ||
        !TDirectOutput::MayAnswer(normalised))
        return TStatusReply();
    const QString target = TPrinterPort::Target(normalised);
    if (silence == TStatusRequests::Silence::Respect && TStatusRequests::IsSilent(target))
        return TStatusReply();
    std::unique_ptr<TDirectOutput> output;
    try {
        output = TDirectOutput::Open(normalised);
    } catch (const AppError& failure) {
        // Worded as in Open, so the operator reads the same message whether the port fails here or
        // when printing starts.
        throw AppError(PortOpenError(failure.message()));
    }
    // The output belongs to this function and is destroyed on return, so the port is not held when
    // the print itself opens it.
    return TStatusRequests::Ask(*output, target, TStatusRequests::BeforeWait(), silence);
}

// A blank port passes unchecked, since it means a print job and has no device.
void TClassPrinter::CheckPort(const QString& port)
{
    const QString normalised = NormalisedPort(port);
    if (normalised == TPrinterPort::FileTxt())
        RequireNoForeignLink(TPrinterPort::FileTxtPath());
    else if (normalised != TPrinterPort::None())
        TPrinterPort::CheckDevice(normalised);
}

void TClassPrinter::Open(QPainter* pCanvas)
{
    FSetup.Port = NormalisedPort(FSetup.Port);
    if (FSetup.Port != TPrinterPort::None()) {
        std::unique_ptr<TDirectOutput> output;
        QString failure;
        // The error is kept instead of let through, so that FMode already points at the direct
        // mode when AppError leaves Open, and the message can still carry the cause.
        try {
            output = TDirectOutput::Open(FSetup.Port);
        } catch (const AppError& notOpened) {
            failure = notOpened.message();
        }
        // A port that does not open leaves the driver in direct mode with nothing to print to.
        FDirectMode = std::make_unique<TDirectMode>(
            std::move(output), FSetup, [this](const QString& text) { PrintText(text, false); });
        FMode = FDirectMode.get();
        FDirectMode->SetTitle(FTitle);
        if (!FDirectMode->IsOpen())
            throw AppError(PortOpenError(failure));
        // Follows the IsOpen test, because asking needs a port that did open.
        FDirectMode->AskBeforePrinting();
        FSetup.Load();
        return;
    }
    FCanvasMode->Open(pCanvas, FTitle);
    FMode = FCanvasMode.get();
    // Comes before Setup, which takes the font from FSetup and works out the column count from its
    // size; in the other order Setup would use the values held before this load.
    FSetup.Load();
    FCanvasMode->Setup(Visualize());
}

void TClassPrinter::Close()
{
    // A drawer opened and nothing printed leaves the paper where it was.
    if (FOnlyDrawer) {
        FMode->Finish();
        return;
    }
    for (int i = 0; i < FSetup.LineJump; ++i)
        PrintLn(QStringLiteral(" "), false);
    CutPaper(false);
    FMode->Finish();
}

void TClassPrinter::PrintLn(const QString& pText, bool xBold)
{
    PrintLine(TDocumentLine::FromKeywordText(pText), xBold);
}

void TClassPrinter::PrintLine(const TDocumentLine& line, bool xBold)
{
    FOnlyDrawer = line.kind == TDocumentLine::Kind::Drawer && (FOnlyDrawer || !FPrintedLine);
    FPrintedLine = true;
    switch (line.kind) {
    case TDocumentLine::Kind::Drawer:
        FMode->OpenDrawer();
        return;
    case TDocumentLine::Kind::Cut:
        FMode->CutCommand(line.number);
        return;
    case TDocumentLine::Kind::Skip:
        HandleSkipCommand(line.number);
        return;
    case TDocumentLine::Kind::Font:
        SetFontSize(PointsToFontSize(line.number));
        return;
    case TDocumentLine::Kind::Barcode:
        FMode->Barcode(line.text);
        FMode->LineFeed();
        return;
    case TDocumentLine::Kind::Text:
        PrintText(WithWholeEnd(line, FSetup.Column), xBold);
        return;
    }
}

// Prints Column characters at a time: with 40 columns, 100 characters without blanks go out as 40,
// 40 and 20. Each remainder is trimmed, so a continuation has no indent and trailing blanks do not
// cost an extra line. Empty text still feeds one line. Column must be at least 1, since that is
// how much each pass shortens the text.
void TClassPrinter::PrintText(const QString& pText, bool xBold)
{
    QString line = pText;
    for (;;) {
        Print(line.size() <= FSetup.Column ? line : line.left(FSetup.Column), xBold);
        FMode->LineFeed();
        if (line.size() <= FSetup.Column)
            return;
        line = TrimControl(line.mid(FSetup.Column));
        if (line.isEmpty())
            return;
    }
}

void TClassPrinter::Print(const QString& pText, bool xBold)
{
    FSetup.FixCodePage();
    FMode->PrintText(pText, xBold);
}

void TClassPrinter::CutPaper(bool Total)
{
    FMode->CutPaper(Total);
}

// Each skipped line is a single space with its own feed; a number of zero or less prints nothing.
void TClassPrinter::HandleSkipCommand(int number)
{
    for (int i = 0; i < number; ++i)
        PrintLn(QStringLiteral(" "), false);
}

// Text sent to a port has no bold, so the rule is bold only where it is drawn.
void TClassPrinter::LineTo(Qt::PenStyle)
{
    // Exactly Column dashes, so the rule fills one line and does not wrap.
    PrintLn(ReplicateStr(QStringLiteral("-"), FSetup.Column), true);
}

void TClassPrinter::PrintHead(const QString& pEmpresa, const QString& pText)
{
    LineTo();
    // The company and the title are data: printed as text, whatever they hold.
    PrintLine(TDocumentLine::Plain(PadCenter(pEmpresa, FSetup.Column)), true);
    PrintLine(TDocumentLine::Plain(PadCenter(pText, FSetup.Column)), true);
    PrintLn(PadCenter(ClockNow().toString(QStringLiteral("dd/MM/yyyy - HH:mm")), FSetup.Column),
            true);
    LineTo();
}

void TClassPrinter::PrintFooter(const QString& pText)
{
    LineTo();
    PrintLine(TDocumentLine::Plain(PadCenter(pText, FSetup.Column)), true);
    LineTo();
}

void TClassPrinter::Rectangle(int X1, int Y1, int X2, int Y2)
{
    // The corners may come in either order: from 10 to 4 the width is -6, which normalized turns
    // into a positive one.
    FMode->Rectangle(QRect(X1, Y1, X2 - X1, Y2 - Y1).normalized());
}

int TClassPrinter::ColCount() const
{
    return FMode->ColCount();
}

int TClassPrinter::ColWidth() const
{
    return FMode->ColWidth();
}

// A fresh driver loads the setup in its constructor, so port and columns come from the settings
// and not from a print under way. It is not opened, so nothing is printed. The index -1 stands for
// the default printer, as in SetPrinterIndex.
TPrnDialogoResult TClassPrinter::GetPrinterSetting()
{
    const TClassPrinter other;
    TPrnDialogoResult result;
    result.Port = other.Port();
    result.NumCol = other.Column();
    result.PrinterName = TCanvasMode::DefaultPrinter();
    result.Copies = 1;
    result.PrinterIndex = -1;
    result.PrinterType = tiWindows;
    return result;
}

// Asks the canvas mode and not FMode: the printer exists only once that mode has been opened, and
// a print to a port does not open it.
QPrinter* TClassPrinter::Printer() const
{
    return FCanvasMode->Printer();
}

QPainter* TClassPrinter::Canvas() const
{
    return FCanvasMode->Canvas();
}

// Without an open canvas mode this does nothing; with one, an index past the installed printers
// throws AppError.
void TClassPrinter::SetPrinterIndex(int index)
{
    FCanvasMode->SetPrinterIndex(index);
}

void TClassPrinter::SetJobPrinter(TJobPrinter* keeper)
{
    FCanvasMode->SetJobPrinter(keeper);
}

// The canvas mode raises a count below 1 to 1.
void TClassPrinter::SetCopies(int copies)
{
    FCanvasMode->SetCopies(copies);
}

TPrintFontSize TClassPrinter::FontSize() const
{
    return PointsToFontSize(FSetup.FontSize);
}

void TClassPrinter::SetFontSize(TPrintFontSize value)
{
    FMode->SetFontPoints(FontSizeToPoints(value));
}

// This and the three settings below are asked for at each call and not kept in FSetup.
QString TClassPrinter::Header1() const
{
    return ReadSetting(SettingsKeys::Header1);
}

QString TClassPrinter::Header2() const
{
    return ReadSetting(SettingsKeys::Header2);
}

bool TClassPrinter::Signature() const
{
    return ReadSetting(SettingsKeys::Assinatura);
}

bool TClassPrinter::Visualize() const
{
    return ReadSetting(SettingsKeys::Visualizar);
}
