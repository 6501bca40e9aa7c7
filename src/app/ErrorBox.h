#pragma once

#include <QString>
#include <functional>

class QWidget;

// The application's one error box: every error that leaves an event handler ends here,
// and the event loop goes on.
void ShowErrorBox(const QString& message, QWidget* parent = nullptr);

// Runs one event handler; an AppError (or any std::exception) it raises is shown in the
// error box instead of leaving the handler; so is each setting the handler found unreadable.
void RunHandler(QWidget* parent, const std::function<void()>& handler);

// Test seam: when set, messages go to the hook instead of a modal box.
void SetErrorBoxHook(std::function<void(const QString&)> hook);
