#pragma once

#include <QString>

// Where the bytes of a printer port go on this system. LPT1..LPT4 and COM1..COM4 map to
// their devices unless the settings name another device or a network printer for them;
// any other name is a file or device path used as it is.
class TPrinterPort
{
public:
    static bool IsNetwork(const QString& target);
    static QString Target(const QString& port);
};
