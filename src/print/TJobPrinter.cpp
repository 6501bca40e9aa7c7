#include "print/TJobPrinter.h"

#include <QPrinter>

TJobPrinter::TJobPrinter() = default;

TJobPrinter::~TJobPrinter() = default;

std::unique_ptr<QPrinter> TJobPrinter::Take(int& index)
{
    index = FIndex;
    return std::move(FPrinter);
}

void TJobPrinter::Keep(std::unique_ptr<QPrinter> printer, int index)
{
    FPrinter = std::move(printer);
    FIndex = index;
}
