#include "WaitFor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// How often a condition that no event of this thread changes (another thread's or
// process's work, a file) is looked at again.
constexpr std::chrono::milliseconds kLookAgain{5};

} // namespace

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // Wakes the event wait below when nothing else would.
    QTimer tick;
    tick.start(kLookAgain);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Outside any event loop's exec, deleteLater would wait for one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool WaitForFile(const QString& path, std::chrono::milliseconds deadline)
{
    return WaitFor([&] { return QFileInfo::exists(path); }, deadline);
}

bool WaitForFileSize(const QString& path, qint64 size, std::chrono::milliseconds deadline)
{
    return WaitFor(
        [&] {
            const QFileInfo file(path);
            return file.exists() && file.size() >= size;
        },
        deadline);
}

bool WaitForFileContent(const QString& path, const std::function<bool(const QByteArray&)>& accepts,
                        std::chrono::milliseconds deadline)
{
    return WaitFor(
        [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && accepts(file.readAll());
        },
        deadline);
}
