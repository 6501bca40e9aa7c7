#include "app/WindowPlace.h"

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace {

QString PlaceText(const QRect& place)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height());
}

std::optional<QRect> PlaceFrom(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

} // namespace

void WindowPlace::Restore(QWidget& window, QSize first)
{
    m_saved = ReadSetting(SettingsKeys::JanelaPrincipal);
    m_savedMaximized = ReadSetting(SettingsKeys::JanelaMaximizada);
    const std::optional<QRect> saved = PlaceFrom(m_saved);
    const QScreen* screen = saved ? QGuiApplication::screenAt(saved->center()) : nullptr;
    if (saved && screen) {
        window.resize(saved->size().expandedTo(first));
        window.move(saved->topLeft());
    } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        window.move(primary->availableGeometry().center() - window.rect().center());
    }
    m_opened = PlaceText(window.geometry());
    if (m_savedMaximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void WindowPlace::Save(const QWidget& window)
{
    const bool maximized = window.isMaximized();
    const QString place = PlaceText(maximized ? window.normalGeometry() : window.geometry());
    if (place == (m_saved.isEmpty() ? m_opened : m_saved) && maximized == m_savedMaximized)
        return;
    WriteSetting(SettingsKeys::JanelaPrincipal, place);
    WriteSetting(SettingsKeys::JanelaMaximizada, maximized);
    m_saved = place;
    m_savedMaximized = maximized;
}
