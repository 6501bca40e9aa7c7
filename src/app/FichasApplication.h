#pragma once

#include <QApplication>

// The program's application object. An error that leaves an event handler of any window
// or nested dialog ends here: it is shown in the error box and the event loop goes on,
// with the handler stopped where the error left it. This is the last net: Qt's widget
// frames it passes through do not release what they hold (a few bytes), so the program's
// own handlers catch their errors themselves (RunHandler).
class FichasApplication : public QApplication
{
public:
    FichasApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
