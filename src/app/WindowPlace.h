#pragma once

#include <QSize>
#include <QString>

class QWidget;

// Where this station's operator left a window: its place and size in its normal state
// ("x,y,largura,altura" in JanelaPrincipal) and whether it was maximized (JanelaMaximizada).
class WindowPlace
{
public:
    // Before the window shows: as it was left, never below first, or centred at its first
    // size when nothing was saved or the saved place is on no screen now.
    void Restore(QWidget& window, QSize first);
    // At the end; writes only when the operator changed what was saved, so that a window left
    // as it opened writes nothing. Raises the settings' write error.
    void Save(const QWidget& window);

private:
    QString m_opened; // the place it opened at
    QString m_saved;
    bool m_savedMaximized = false;
};
