#pragma once

#include <memory>

class QPrinter;

// The printer of a document's print jobs, kept from one print to the next: the printing service
// is asked for the printer, its options and its driver at the first job, not at every one, as
// the vouchers of one issue go one job each to the same printer.
class TJobPrinter
{
public:
    TJobPrinter();
    ~TJobPrinter();
    TJobPrinter(const TJobPrinter&) = delete;
    TJobPrinter& operator=(const TJobPrinter&) = delete;

    // The printer kept, null when none; index is what it was chosen by (-1 the default
    // printer). The caller owns it until it gives it back.
    std::unique_ptr<QPrinter> Take(int& index);
    // Keeps printer, chosen by index, for the next print; a printer whose job failed is not
    // given back.
    void Keep(std::unique_ptr<QPrinter> printer, int index);

private:
    std::unique_ptr<QPrinter> FPrinter;
    int FIndex = -1;
};
