#include "app/ErrorBox.h"
#include "app/TFrmImprimir.h"
#include "app/TFrmInicial.h"
#include "app/VisualStyle.h"
#include "common/AppError.h"
#include "common/widgets/TRealEdit.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <csignal>

int main(int argc, char** argv)
{
    // A network printer that drops the connection must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(fichas);
    app.setApplicationName(QStringLiteral("Fichas"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/fichas.svg")));
    try {
        ApplyVisualStyle(app);
    } catch (const AppError& e) {
        QMessageBox::warning(nullptr, QStringLiteral("Fichas"), e.message());
    }

    TRealEdit::SetErrorHandler(
        [](QWidget* field, const QString& message) { ShowErrorBox(message, field); });

    TFrmImprimir frmImprimir;
    TFrmInicial frmInicial(frmImprimir);
    RunHandler(&frmInicial, [&] { frmInicial.FormCreate(); });
    frmImprimir.hide();

    frmInicial.show();
    const int rc = app.exec();
    RunHandler(nullptr, [&] { frmInicial.FormDestroy(); });
    ConfigFinalize();
    return rc;
}
