#include "print/TClassPrinter.h"

#include "print/TDirectOutput.h"

#include <QPainter>
#include <QPrinter>

TClassPrinter::TClassPrinter(QPainter*) {}
TClassPrinter::~TClassPrinter() = default;
void TClassPrinter::Open(QPainter*) {}
void TClassPrinter::Close() {}
void TClassPrinter::PrintLn(const QString&, bool) {}
void TClassPrinter::Print(const QString&, bool) {}
void TClassPrinter::CutPaper(bool) {}
void TClassPrinter::LineTo(Qt::PenStyle) {}
void TClassPrinter::PrintHead(const QString&, const QString&) {}
void TClassPrinter::PrintFooter(const QString&) {}
void TClassPrinter::Rectangle(int, int, int, int) {}
int TClassPrinter::ColCount() const
{
    return FColumn;
}
int TClassPrinter::ColWidth() const
{
    return FColumn;
}
TPrnDialogoResult TClassPrinter::GetPrinterSetting()
{
    return {};
}
void TClassPrinter::SetPrinterIndex(int) {}
void TClassPrinter::SetCopies(int) {}
TPrintFontSize TClassPrinter::FontSize() const
{
    return pfs08;
}
void TClassPrinter::SetFontSize(TPrintFontSize) {}
QString TClassPrinter::Header1() const
{
    return {};
}
QString TClassPrinter::Header2() const
{
    return {};
}
bool TClassPrinter::Signature() const
{
    return true;
}
bool TClassPrinter::Visualize() const
{
    return false;
}
void TClassPrinter::SetFileOpener(std::function<void(const QString&)>) {}
