/*
 * Gives the application its dark look in three layers: the Fusion style, a palette, and a style
 * sheet read from the resource.
 */
#include "app/VisualStyle.h"

#include "common/AppError.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>

void ApplyVisualStyle(QApplication& app, const QString& resource)
{
    QFile file(resource);
    // The sheet is read before the application is touched, so a throw here leaves no half-applied
    // look.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw AppError(QStringLiteral("Não foi possível aplicar o estilo visual \"%1\": %2")
                           .arg(VisualStyleName, file.errorString()));
    const QString sheet = QString::fromUtf8(file.readAll());

    // create() returns null when the style is not available; the current style then stays, and the
    // palette and sheet are still applied. setStyle takes ownership of the object.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    QPalette palette;
    const QColor slate(0x2F, 0x3B, 0x45);
    const QColor base(0x24, 0x2E, 0x36);
    const QColor text(0xE6, 0xEA, 0xEE);
    palette.setColor(QPalette::Window, slate);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, slate);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3C, 0x4A, 0x56));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x5B, 0x7C, 0x99));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, slate);
    palette.setColor(QPalette::ToolTipText, text);
    // Dimmer than the text yet 4:1 on the window; a disabled field takes the window's colour.
    const QColor disabledText(0x90, 0x9C, 0xA7);
    // setColor without a group writes the active, inactive and disabled groups alike. These
    // disabled colours must therefore come after the general ones, which would otherwise overwrite
    // them.
    for (const QPalette::ColorRole role :
         {QPalette::ButtonText, QPalette::WindowText, QPalette::Text, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, slate);
    palette.setColor(QPalette::Disabled, QPalette::Button, slate);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    app.setPalette(palette);
    app.setStyleSheet(sheet);
}
