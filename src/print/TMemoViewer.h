#pragma once

#include "print/TPrnDialogoResult.h"

#include <functional>
#include <memory>

class TFrmMemo;
class TMemoModel;

// The viewer's print callback; the document points it at its own Print.
using TDoPrint = std::function<void(const TPrnDialogoResult& PrnConfig)>;

// What a document asks of its viewer window. The document builder needs no window, so the
// window library registers the factory that makes the viewer (TFrmMemo).
class TMemoViewer
{
public:
    using TFactory = std::function<std::unique_ptr<TMemoViewer>(TMemoModel& model, TDoPrint print)>;

    virtual ~TMemoViewer() = default;

    // Shows the document's caption, status text and lines and waits until it is closed.
    virtual int ShowModal() = 0;
    // Prints to the saved destination, as the window's own button does.
    virtual void ImprimirDireto() = 0;
    virtual TFrmMemo& Form() = 0;

    static void SetFactory(TFactory factory);
    // A viewer of model that prints with print; raises when no window library registered one.
    static std::unique_ptr<TMemoViewer> Make(TMemoModel& model, TDoPrint print);
};
