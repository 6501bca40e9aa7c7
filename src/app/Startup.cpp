#include "app/Startup.h"

#include "app/ErrorBox.h"
#include "app/TFrmImprimir.h"
#include "app/TFrmInicial.h"
#include "app/VisualStyle.h"
#include "common/AppError.h"
#include "common/AppInfo.h"
#include "common/ProgramLocale.h"
#include "common/widgets/TRealEdit.h"
#include "dataset/CatalogueFile.h"
#include "printui/TFrmMemo.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <dlfcn.h>
#include <future>
#include <system_error>

namespace {
std::future<void> g_fontsAhead;

// The font configuration the windows' first text loads, a third of the time to the first
// paint: loaded here while the application object is made. It is the platform's own
// library, already in the process with Qt; where Qt uses none, there is nothing to load.
void LoadFontConfigurationAhead()
{
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(::dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init || g_fontsAhead.valid())
        return;
    try {
        g_fontsAhead = std::async(std::launch::async, [init] { init(); });
    } catch (const std::system_error&) {
        // Loaded by the first window then.
    }
}
} // namespace

void BeginStartup()
{
    ReadCatalogueFileAhead(AppPath() + QStringLiteral("Produtos.xml"));
    LoadFontConfigurationAhead();
}

int RunProgram(QApplication& app, const std::function<void(TFrmInicial&)>& afterShow)
{
    BeginStartup();
    app.setApplicationName(QStringLiteral("Fichas"));
    ApplyProgramLocale();
    InstallQtTranslations(app);
    // A PNG: Qt reads it without its SVG image plugin, which the package does not bring.
    // It is decoded here, before the window shows: 64 pixels, what a title bar shows.
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/fichas-64.png")));
    try {
        ApplyVisualStyle(app);
    } catch (const AppError& e) {
        QMessageBox::warning(nullptr, QStringLiteral("Fichas"), e.message());
    }
    TRealEdit::SetErrorHandler(
        [](QWidget* field, const QString& message) { ShowErrorBox(message, field); });
    TFrmMemo::SetErrorHandler(
        [](QWidget* viewer, const QString& message) { ShowErrorBox(message, viewer); });

    // Loaded twice over if the windows came first.
    if (g_fontsAhead.valid())
        g_fontsAhead.get();
    TFrmImprimir frmImprimir;
    TFrmInicial frmInicial(frmImprimir);
    RunHandler(&frmInicial, [&] { frmInicial.FormCreate(); });
    frmImprimir.hide();

    frmInicial.show();
    if (afterShow)
        afterShow(frmInicial);
    const int rc = app.exec();
    RunHandler(nullptr, [&] { frmInicial.FormDestroy(); });
    ConfigFinalize();
    return rc;
}
