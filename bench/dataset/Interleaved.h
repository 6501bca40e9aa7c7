#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

// A step timed against its floor in the same iteration, one right after the other, so that
// whatever else the machine and its disk do weighs on both alike. The benchmark's time is the
// step's alone; "ratio" is the step's total time over the floor's, "floor_ms" the floor's
// mean. Spread repeats a benchmark and reports the median, least and most of each.
class Interleaved
{
public:
    using Clock = std::chrono::steady_clock;

    explicit Interleaved(benchmark::State& state) : m_state(state) {}
    Interleaved(const Interleaved&) = delete;
    Interleaved& operator=(const Interleaved&) = delete;
    ~Interleaved()
    {
        if (m_step.empty() || m_floor.empty())
            return;
        double step = 0, floor = 0;
        for (const double ms : m_step)
            step += ms;
        for (const double ms : m_floor)
            floor += ms;
        m_state.counters["ratio"] = step / floor;
        m_state.counters["floor_ms"] = floor / double(m_floor.size());
    }

    // The step measured; its time is the iteration's.
    template <typename F> void Step(F&& step)
    {
        const double ms = Time(step);
        m_step.push_back(ms);
        m_state.SetIterationTime(ms / 1000);
    }
    template <typename F> void Floor(F&& floor) { m_floor.push_back(Time(floor)); }

    // Five repetitions of a benchmark, reported by their median, least and most:
    // BENCHMARK(...)->Apply(Interleaved::Spread).
    static void Spread(benchmark::internal::Benchmark* b)
    {
        b->UseManualTime()
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("min",
                                [](const std::vector<double>& v) {
                                    return *std::min_element(v.cbegin(), v.cend());
                                })
            ->ComputeStatistics("max", [](const std::vector<double>& v) {
                return *std::max_element(v.cbegin(), v.cend());
            });
    }

private:
    template <typename F> static double Time(F& f)
    {
        const Clock::time_point start = Clock::now();
        f();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    benchmark::State& m_state;
    std::vector<double> m_step;
    std::vector<double> m_floor;
};
