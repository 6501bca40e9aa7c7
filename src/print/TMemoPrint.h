#pragma once

#include "print/TMemoModel.h"
#include "print/TMemoViewer.h"
#include "print/TPrnDialogoResult.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TClassPrinter;
class TFrmMemo;
class TJobPrinter;

// Fixed to int so that any number a caller casts in stays a valid value.
enum TLinePrint : int
{
    lpSingle,
    lpDouble,
    lpSolid
};

// Builds a receipt document as fixed-width text lines, prints it through the printer
// driver, saves and loads it, and shows it in its viewer. Building, printing and the files
// need no window; the viewer comes from the window library (TMemoViewer) the first time the
// document is shown.
//
// Every line added is text and prints as it stands, whatever it holds; only AddFont adds a
// command. A document loaded from a file or edited in the viewer reads its keywords again.
class TMemoPrint
{
public:
    TMemoPrint();
    ~TMemoPrint();
    TMemoPrint(const TMemoPrint&) = delete;
    TMemoPrint& operator=(const TMemoPrint&) = delete;

    void Clear(bool All);
    void AddLine(const QString& Value);
    void AddLineL(const QString& Value, bool Trunc = false);
    void AddLineR(const QString& Value, bool Trunc = false);
    void AddLineC(const QString& Value, bool Trunc = false);
    void AddLineX(const QString& ValueL, const QString& ValueR, QChar xChar);
    // Value directly followed by Price on one printed line: where the two pass the line's
    // width in the font of the moment, Value is cut to leave room for the whole price.
    void AddPriceLine(const QString& Value, const QString& Price);
    void AddFont(int Value);
    // A CODE128 barcode of digits (an even count of them), on a line of its own.
    void AddBarcode(const QString& digits);
    // Opens the cash drawer of a port printer, with nothing on paper; a document of this
    // line alone feeds and cuts no paper.
    void AddDrawer();
    void LineTo(TLinePrint lpType);
    QString AddText(const QString& xText);
    void Assign(const QStringList& Source);
    void PrintHead(const QString& Text);
    void PrintFooter(const QString& Text);

    // The saved destination.
    void Print();
    void Print(const TPrnDialogoResult& PrnConfig);

    void SaveToFile(const QString& xArquivo = QString());
    void LoadFromFile(const QString& xArquivo = QString());
    void Preview();
    void FilePreview();
    void FilePrint();

    const QStringList& Lines() const { return FModel.Lines(); }
    QString StatusText() const { return FModel.StatusText(); }
    QString Caption() const { return FModel.Caption(); }
    // The viewer, made on first use; the document owns it.
    TFrmMemo& Viewer();

    QString Title() const { return FTitle; }
    void SetTitle(const QString& value) { FTitle = value; }
    QString Head1() const { return FHead1; }
    void SetHead1(const QString& value) { FHead1 = value; }
    QString Head2() const { return FHead2; }
    void SetHead2(const QString& value) { FHead2 = value; }
    QString Head3() const { return FHead3; }
    void SetHead3(const QString& value) { FHead3 = value; }
    QString Footer1() const { return FFooter1; }
    void SetFooter1(const QString& value) { FFooter1 = value; }
    QString Footer2() const { return FFooter2; }
    void SetFooter2(const QString& value) { FFooter2 = value; }
    QString Footer3() const { return FFooter3; }
    void SetFooter3(const QString& value) { FFooter3 = value; }
    // The date and time the footer prints; invalid (the default) prints now's. A second copy
    // carries the time of the first.
    void SetFooterTime(const QDateTime& value) { FFooterTime = value; }
    int Column() const { return FColumn; }
    bool Visualize() const { return FVisualize; }
    bool Signature() const { return FSignature; }
    void SetSignature(bool value) { FSignature = value; }
    QString FileName() const { return FModel.FileName(); }
    void SetFileName(const QString& value) { FModel.SetFileName(value); }

    // Test seam: sees every driver a print opens, after its printer and copies are set
    // and before the first line. An empty function removes it.
    static void SetDriverHookForTesting(std::function<void(TClassPrinter&)> hook);

private:
    enum class Align
    {
        Left,
        Right,
        Center
    };
    void AddAligned(const QString& Value, bool Trunc, Align align);
    bool LoadFileIntoList();
    TMemoViewer& MemoViewer();

    TMemoModel FModel;
    // The printer of the document's print jobs, kept while its prints go to the same one (the
    // vouchers of an issue): the destination's place and name in the installed printers.
    std::unique_ptr<TJobPrinter> FJobPrinter;
    int FJobPrinterIndex = -1;
    QString FJobPrinterName;
    // Declared after the lines it shows, so that it goes first.
    std::unique_ptr<TMemoViewer> FViewer;
    int FColumn = 40;
    QString FTitle;
    QString FHeader1;
    QString FHeader2;
    bool FSignature = true;
    bool FVisualize = false;
    QString FHeadTxt;
    QString FHead1;
    QString FHead2;
    QString FHead3;
    QString FFootTxt;
    QString FFooter1;
    QString FFooter2;
    QString FFooter3;
    QDateTime FFooterTime;
};
