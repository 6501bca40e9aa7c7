/*
 * Gives the system's current time, or the fixed one while a valid value is set.
 */
#include "common/Clock.h"

#include "common/Seams.h"

namespace {
QDateTime g_fixed;
const bool g_seam = RegisterSeam([] { g_fixed = QDateTime(); });
} // namespace

QDateTime ClockNow()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

void SetFixedClock(const QDateTime& now)
{
    g_fixed = now;
}
