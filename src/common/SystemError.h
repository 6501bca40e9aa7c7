#pragma once

#include <QString>
#include <cstring>

// The system's own words for an errno value ("No space left on device").
inline QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
