#include "print/TMemoViewer.h"

#include <stdexcept>

namespace {

TMemoViewer::TFactory& Factory()
{
    static TMemoViewer::TFactory factory;
    return factory;
}

} // namespace

void TMemoViewer::SetFactory(TFactory factory)
{
    Factory() = std::move(factory);
}

// Only a program built without the window library gets here: a fault of the build, not of
// the operator's work.
std::unique_ptr<TMemoViewer> TMemoViewer::Make(TMemoModel& model, TDoPrint print)
{
    if (!Factory())
        throw std::logic_error("no document viewer: the window library is not linked");
    return Factory()(model, std::move(print));
}
