#pragma once

#include <QDateTime>

// The current date and time, replaceable so that tests can print with a fixed clock.
QDateTime ClockNow();
// A valid value fixes the clock; an invalid QDateTime lets it run again.
void SetFixedClock(const QDateTime& now);
