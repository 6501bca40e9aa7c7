#include "print/TDirectOutput.h"

std::unique_ptr<TDirectOutput> TDirectOutput::Open(const QString&, const QString&)
{
    return {};
}
TDirectOutput::~TDirectOutput() = default;
void TDirectOutput::Write(const QByteArray&) {}
void TDirectOutput::Close() {}
