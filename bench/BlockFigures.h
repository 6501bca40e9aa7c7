#pragma once

#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <cstdio>

// The figures of a benchmark that times the program and its floor in alternate blocks: one
// value a block for each side, printed as median and range, and the ratio of the medians
// against the target.

// The milliseconds each of count took since timer started.
inline double MsEach(const QElapsedTimer& timer, int count)
{
    return double(timer.nsecsElapsed()) / 1e6 / count;
}

// The milliseconds each of count calls of one took, or -1 where one failed.
template <typename One> double MsEachOf(int count, const One& one)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        if (!one())
            return -1;
    return MsEach(timer, count);
}

inline double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline void PrintFigures(const char* what, const QList<double>& values)
{
    std::printf("  %-28s median %8.3f  range %8.3f .. %8.3f\n", what, Median(values),
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
}

// Prints the ratio of the program's median to the floor's; the exit status: 0 where it is
// at most target, 1 where not.
inline int PrintRatioOfMedians(const QList<double>& program, const QList<double>& floor,
                               double target)
{
    const double ratio = Median(program) / Median(floor);
    std::printf("  ratio of the medians: %.2f (target at most %g): %s\n", ratio, target,
                ratio <= target ? "met" : "MISSED");
    return ratio <= target ? 0 : 1;
}
