#pragma once

#include <functional>

class QApplication;
class TFrmInicial;

// What the first paint needs and no window makes, begun on threads of its own: the
// catalogue's read. Called before the application object is made, as early as the data
// folder is known; RunProgram calls it too.
void BeginStartup();

// The program from the visual style to the end of the run, in the order the operator
// sees it: style, main window (which opens the catalogue), the hidden quantity dialog,
// the event loop, and the catalogue written at the end. afterShow, when given, runs once
// the main window is shown (benchmarks use it to quit). Returns the event loop's code.
// The program passes its FichasApplication, which shows errors that leave any handler.
int RunProgram(QApplication& app, const std::function<void(TFrmInicial&)>& afterShow = {});
