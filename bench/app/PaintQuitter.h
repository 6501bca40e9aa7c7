/*
 * An event filter notices a window's first paint event and schedules the application's end.
 */
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

// Quits the application right after the watched window's first paint.
class PaintQuitter : public QObject
{
public:
    explicit PaintQuitter(QWidget* window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            // The filter sees the event before the window does, so the quit waits for the event
            // loop.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};
