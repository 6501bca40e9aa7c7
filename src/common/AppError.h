#pragma once

#include <QString>
#include <stdexcept>

// The program raises failures instead of returning them: a handler stops where the
// error leaves it and the window's central error box shows message().
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};
