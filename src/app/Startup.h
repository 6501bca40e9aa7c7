#pragma once

#include <functional>

class QApplication;
class TFrmInicial;

// The program from the visual style to the end of the run, in the order the operator
// sees it: style, main window (which opens the catalogue), the hidden quantity dialog,
// the event loop, and the catalogue written at the end. afterShow, when given, runs once
// the main window is shown (benchmarks use it to quit). Returns the event loop's code.
// The program passes its FichasApplication, which shows errors that leave any handler.
int RunProgram(QApplication& app, const std::function<void(TFrmInicial&)>& afterShow = {});
