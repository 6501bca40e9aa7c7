#include "WaitFor.h"

#include <QApplication>
#include <QWidget>

QWidget* WaitForWindow(const std::function<bool(QWidget*)>& which,
                       std::chrono::milliseconds deadline)
{
    QWidget* found = nullptr;
    WaitFor(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && which(window)) {
                    found = window;
                    return true;
                }
            return false;
        },
        deadline);
    return found;
}
