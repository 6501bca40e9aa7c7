#include "print/TMemoPrint.h"

#include "common/AppError.h"
#include "common/Clock.h"
#include "common/Seams.h"
#include "common/TextUtils.h"
#include "print/PrnConfig.h"
#include "print/TClassPrinter.h"
#include "print/TJobPrinter.h"
#include "print/TPrintInterrupted.h"
#include "print/TPrintNotStarted.h"
#include "settings/Settings.h"

#include <QFileInfo>
#include <QLocale>

namespace {

std::function<void(TClassPrinter&)> g_driverHook;
const bool g_seam = RegisterSeam([] { g_driverHook = nullptr; });

const QString Visualizador = QStringLiteral("Visualizador");
constexpr int DefaultColumn = 40;

// The first separator in the locale's short format, as the machine's regional settings
// give the date and time separators.
QChar SeparatorOf(const QString& format, QChar fallback)
{
    // Letters, quotes and spaces are passed over: dd/MM/yyyy gives the slash, while d MMM yyyy has
    // no separator and gives the fallback.
    for (QChar c : format)
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return c;
    return fallback;
}

bool IsBlank(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

QString TwoDigits(int value)
{
    return StrZero(value, 2);
}

} // namespace

TMemoPrint::TMemoPrint()
{
    // This driver is never opened; it only supplies the settings read here.
    const TClassPrinter settings;
    FHeader1 = settings.Header1();
    FHeader2 = settings.Header2();
    // Aligned lines are wrapped at the page width, which never finishes below one
    // character; the usual receipt width stands in.
    FColumn = settings.Column() > 0 ? settings.Column() : DefaultColumn;
    FSignature = settings.Signature();
    FVisualize = settings.Visualize();
    Clear(true);
}

TMemoPrint::~TMemoPrint() = default;

TMemoViewer& TMemoPrint::MemoViewer()
{
    // The viewer works on this object's FModel and the callback captures this, so the document
    // must outlive its viewer.
    if (!FViewer)
        FViewer = TMemoViewer::Make(
            FModel, [this](const TPrnDialogoResult& PrnConfig) { Print(PrnConfig); });
    return *FViewer;
}

TFrmMemo& TMemoPrint::Viewer()
{
    return MemoViewer().Form();
}

void TMemoPrint::Clear(bool All)
{
    // Without All only the lines go, so the title and the head and footer texts serve the next
    // document. The file name, the signature flag and the two header lines survive either way.
    if (All) {
        FModel.SetStatusText(QString());
        FTitle = Visualizador;
        FHeadTxt.clear();
        FHead1.clear();
        FHead2.clear();
        FHead3.clear();
        FFootTxt.clear();
        FFooter1.clear();
        FFooter2.clear();
        FFooter3.clear();
        FFooterTime = QDateTime();
    }
    FModel.Clear();
}

void TMemoPrint::AddLine(const QString& Value)
{
    FModel.Add(Value);
}

void TMemoPrint::AddAligned(const QString& Value, bool Trunc, Align align)
{
    QString rest = Value;
    // The body runs at least once, so an empty value still adds a line of spaces. At width 40, 95
    // characters give pieces of 40, 40 and 15; with Trunc only the first is added.
    do {
        const QString piece = rest.left(FColumn);
        switch (align) {
        case Align::Left:
            AddLine(PadRight(piece, FColumn));
            break;
        case Align::Right:
            AddLine(PadLeft(piece, FColumn));
            break;
        case Align::Center:
            AddLine(PadCenter(piece, FColumn));
            break;
        }
        rest = rest.mid(FColumn);
    } while (!Trunc && !rest.isEmpty());
}

void TMemoPrint::AddLineL(const QString& Value, bool Trunc)
{
    AddAligned(Value, Trunc, Align::Left);
}

void TMemoPrint::AddLineR(const QString& Value, bool Trunc)
{
    AddAligned(Value, Trunc, Align::Right);
}

void TMemoPrint::AddLineC(const QString& Value, bool Trunc)
{
    AddAligned(Value, Trunc, Align::Center);
}

void TMemoPrint::AddLineX(const QString& ValueL, const QString& ValueR, QChar xChar)
{
    // At width 40 each half is 20: Total with dots becomes 5 letters, 14 dots and a colon, then
    // ValueR set right in the other 20. An odd width leaves one column, filled at the end.
    const int half = FColumn / 2;
    const QString filler = ReplicateStr(QString(xChar), half - int(ValueL.size()) - 1);
    const QString separator = xChar == u'.' ? QStringLiteral(":") : QStringLiteral(" ");
    AddLine(PadRight(ValueL + filler + separator + PadLeft(ValueR, half), FColumn));
}

void TMemoPrint::AddPriceLine(const QString& Value, const QString& Price)
{
    FModel.AddEndingWhole(Value, Price);
}

void TMemoPrint::AddFont(int Value)
{
    FModel.AddCommand(TDocumentLine::FontSize(Value));
}

void TMemoPrint::AddBarcode(const QString& digits)
{
    FModel.AddCommand(TDocumentLine::Bars(digits));
}

void TMemoPrint::AddDrawer()
{
    FModel.AddCommand(TDocumentLine::OpenDrawer());
}

void TMemoPrint::LineTo(TLinePrint lpType)
{
    switch (lpType) {
    case lpSingle:
        AddLine(ReplicateStr(QStringLiteral("-"), FColumn));
        break;
    case lpDouble:
        AddLine(ReplicateStr(QStringLiteral("="), FColumn));
        break;
    case lpSolid:
        AddLine(ReplicateStr(QStringLiteral("_"), FColumn));
        break;
    }
}

QString TMemoPrint::AddText(const QString& xText)
{
    QString text = xText;
    // CR LF goes first, or the pair would become two bars and add an empty line. A bar already in
    // the text breaks the line too.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    text.replace(u'\r', u'|');
    text.replace(u'\n', u'|');
    for (const QString& piece : SplitByChar(text, u'|', 0))
        AddLine(piece);
    return QString();
}

void TMemoPrint::Assign(const QStringList& Source)
{
    QString text;
    for (const QString& line : Source)
        text += line + QStringLiteral("\r\n");
    // Adds to the lines already there; going through AddText, a source line holding a bar is
    // split.
    AddText(text);
}

void TMemoPrint::PrintHead(const QString& Text)
{
    FHeadTxt = Text;
    if (!IsBlank(FHeader1))
        AddLineC(FHeader1);
    if (!IsBlank(FHeader2))
        AddLineC(FHeader2);
    LineTo(lpDouble);
    // This line is added even when its text is empty, unlike the head lines below.
    AddLineC(FHeadTxt);
    for (const QString* head : {&FHead1, &FHead2, &FHead3})
        if (!head->isEmpty())
            AddLineC(*head);
    LineTo(lpDouble);
    AddLine(QString());
}

void TMemoPrint::PrintFooter(const QString& Text)
{
    FFootTxt = Text;
    AddLine(QString());
    if (FSignature) {
        AddLine(QString());
        AddLineC(ReplicateStr(QStringLiteral("_"), 30), false);
        AddLineC(QStringLiteral("ASSINATURA"), false);
        AddLine(QString());
    }
    LineTo(lpDouble);
    for (const QString* foot : {&FFootTxt, &FFooter1, &FFooter2, &FFooter3})
        if (!foot->isEmpty())
            AddLineC(*foot);

    const QLocale locale;
    const QChar dateSep = SeparatorOf(locale.dateFormat(QLocale::ShortFormat), u'/');
    const QChar timeSep = SeparatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
    // Read once, so the date and the time belong to the same instant even around midnight.
    const QDateTime now = FFooterTime.isValid() ? FFooterTime : ClockNow();
    const QDate date = now.date();
    const QTime time = now.time();
    const QString dateText = TwoDigits(date.day()) + dateSep + TwoDigits(date.month()) + dateSep +
                             StrZero(date.year(), 4);
    const QString timeText = TwoDigits(time.hour()) + timeSep + TwoDigits(time.minute()) + timeSep +
                             TwoDigits(time.second());
    AddLineX(QStringLiteral("Data: ") + dateText, QStringLiteral("Horas: ") + timeText, u' ');
    LineTo(lpDouble);
}

void TMemoPrint::Print()
{
    // One print reads some thirty settings: all of one look at the file.
    const SettingsReadScope onePrint;
    // onePrint lives until this call returns, so it covers the driver's reads as well as the
    // destination's.
    Print(LoadPrnConfig());
}

void TMemoPrint::Print(const TPrnDialogoResult& PrnConfig)
{
    const SettingsReadScope onePrint;
    if (PrnConfig.PrinterType == tiCancelar)
        return;
    if (PrnConfig.PrinterType != tiWindows && PrnConfig.PrinterType != tiDireta)
        throw AppError(
            QStringLiteral("Tipo de impressora desconhecido: %1").arg(int(PrnConfig.PrinterType)));

    TClassPrinter driver;
    driver.SetTitle(FTitle);
    if (PrnConfig.PrinterType == tiWindows) {
        if (!FJobPrinter || FJobPrinterIndex != PrnConfig.PrinterIndex ||
            FJobPrinterName != PrnConfig.PrinterName) {
            FJobPrinter = std::make_unique<TJobPrinter>();
            FJobPrinterIndex = PrnConfig.PrinterIndex;
            FJobPrinterName = PrnConfig.PrinterName;
        }
        driver.SetJobPrinter(FJobPrinter.get());
        driver.Open(nullptr);
        driver.SetPrinterIndex(PrnConfig.PrinterIndex);
        driver.SetCopies(PrnConfig.Copies);
    } else {
        driver.SetPort(PrnConfig.Port);
        driver.Open(nullptr);
    }
    if (g_driverHook)
        g_driverHook(driver);
    // A copy, because a print started from the viewer must not see the lines change.
    const QList<TDocumentLine> lines = FModel.Document();
    try {
        for (const TDocumentLine& line : lines)
            driver.PrintLine(line, true);
        driver.Close();
    } catch (const TPrintNotStarted&) {
        throw;
    } catch (const AppError& error) {
        throw TPrintInterrupted(error.message());
    }
}

void TMemoPrint::SaveToFile(const QString& xArquivo)
{
    // The new name stays for later saves and loads, even when this save fails.
    if (!xArquivo.isEmpty())
        FModel.SetFileName(xArquivo);
    FModel.SaveToFile();
}

void TMemoPrint::LoadFromFile(const QString& xArquivo)
{
    if (!xArquivo.isEmpty())
        FModel.SetFileName(xArquivo);
    FModel.LoadFromFile();
}

void TMemoPrint::Preview()
{
    FModel.SetCaption(FTitle);
    // Clears the file name that a file preview may have left there.
    FModel.SetStatusText(QString());
    MemoViewer().ShowModal();
}

bool TMemoPrint::LoadFileIntoList()
{
    FModel.SetCaption(FTitle);
    // On this return the caption has changed, but the lines and the status text have not.
    if (FModel.FileName().isEmpty() || !QFileInfo::exists(FModel.FileName()))
        return false;
    FModel.SetStatusText(QStringLiteral("Arquivo: ") + FModel.FileName());
    return FModel.LoadFromFile();
}

void TMemoPrint::FilePreview()
{
    if (LoadFileIntoList())
        MemoViewer().ShowModal();
}

void TMemoPrint::FilePrint()
{
    if (!LoadFileIntoList())
        return;
    // Printing a file needs no window; a viewer already made keeps its last destination.
    if (FViewer)
        FViewer->ImprimirDireto();
    else
        Print();
}

void TMemoPrint::SetDriverHookForTesting(std::function<void(TClassPrinter&)> hook)
{
    g_driverHook = std::move(hook);
}
