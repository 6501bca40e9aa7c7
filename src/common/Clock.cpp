#include "common/Clock.h"

namespace {
QDateTime g_fixed;
}

QDateTime ClockNow() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }

void SetFixedClock(const QDateTime& now) { g_fixed = now; }
