#include "app/FichasApplication.h"

#include "app/ErrorBox.h"
#include "common/AppError.h"

namespace {

// The receiver may be gone with the error, so the box goes over the window in front.
QWidget* ErrorParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

FichasApplication::FichasApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool FichasApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError& e) {
        ShowErrorBox(e.message(), ErrorParent());
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromLocal8Bit(e.what()), ErrorParent());
    }
    return false;
}
