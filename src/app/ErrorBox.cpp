#include "app/ErrorBox.h"

#include "common/AppError.h"
#include "common/Seams.h"
#include "settings/Settings.h"

#include <QMessageBox>

namespace {
std::function<void(const QString&)> g_hook;
// Registers the clearing of the hook as a seam during static initialisation.
const bool g_seam = RegisterSeam([] { g_hook = nullptr; });
} // namespace

void ShowErrorBox(const QString& message, QWidget* parent)
{
    if (g_hook) {
        g_hook(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro"), message, QMessageBox::Ok,
                    parent);
    box.exec();
}

void RunHandler(QWidget* parent, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const AppError& e) {
        ShowErrorBox(e.message(), parent);
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromLocal8Bit(e.what()), parent);
    }
    // A setting the handler could not read was taken at its default; the operator hears why.
    for (const QString& warning : TakeSettingsWarnings())
        ShowErrorBox(warning, parent);
}

void SetErrorBoxHook(std::function<void(const QString&)> hook)
{
    g_hook = std::move(hook);
}
