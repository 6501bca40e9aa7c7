#include "app/Startup.h"

#include "app/ErrorBox.h"
#include "app/TFrmImprimir.h"
#include "app/TFrmInicial.h"
#include "app/VisualStyle.h"
#include "common/AppError.h"
#include "common/ProgramLocale.h"
#include "common/widgets/TRealEdit.h"
#include "printui/TFrmMemo.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

int RunProgram(QApplication& app, const std::function<void(TFrmInicial&)>& afterShow)
{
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
