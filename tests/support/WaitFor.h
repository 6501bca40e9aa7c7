#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

class QWidget;

// A test waits for what it needs to see, never for a length of time: the condition is looked
// at again and again, the calling thread's Qt events processed in between (timers, sockets,
// queued calls, deferred deletes), until it holds or the deadline passes. The deadline only
// ends a wait that failed, so it is generous: a loaded machine must not reach it.
constexpr std::chrono::milliseconds WaitDeadline{20000};

// True as soon as condition() holds; false if the deadline came first.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = WaitDeadline);

// A file (or folder) at path.
bool WaitForFile(const QString& path, std::chrono::milliseconds deadline = WaitDeadline);
// A file of at least size bytes.
bool WaitForFileSize(const QString& path, qint64 size,
                     std::chrono::milliseconds deadline = WaitDeadline);
// A file whose whole content accepts takes.
bool WaitForFileContent(const QString& path, const std::function<bool(const QByteArray&)>& accepts,
                        std::chrono::milliseconds deadline = WaitDeadline);

// The first visible top-level window that which takes (a dialog that exec opened, say);
// null if none showed before the deadline.
QWidget* WaitForWindow(const std::function<bool(QWidget*)>& which,
                       std::chrono::milliseconds deadline = WaitDeadline);
template <typename Window> Window* WaitForWindow(std::chrono::milliseconds deadline = WaitDeadline)
{
    return qobject_cast<Window*>(WaitForWindow(
        [](QWidget* window) { return qobject_cast<Window*>(window) != nullptr; }, deadline));
}
