#include "common/ProgramLocale.h"

QLocale ProgramLocale(const QLocale& system)
{
    if (system.language() == QLocale::Portuguese)
        return system;
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

void ApplyProgramLocale()
{
    QLocale::setDefault(ProgramLocale(QLocale::system()));
}
