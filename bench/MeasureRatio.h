#pragma once
// How a benchmark measures the program's work against its bare baseline in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/os/System.h"

namespace benchratio {

// Both sides run under the allocator settings the program takes at start.
inline const bool kProgramMemorySettings = (qlk::os::KeepFreedMemory(), true);

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A work that returns a duration timed itself, leaving out its own set-up and checks.
template <typename T>
inline constexpr bool kTimesItself = false;
template <typename Rep, typename Period>
inline constexpr bool kTimesItself<std::chrono::duration<Rep, Period>> = true;

// Runs the bare work and the layer's under the same conditions: each once untimed first, so that
// neither meets a cold page cache or memory the allocator has yet to fetch from the system, then
// in rounds that alternate which goes first. `prepare` runs untimed before each of them (a refill
// that the work consumes). Reports the medians of bare_ms and layer_ms and the median of the
// rounds' ratios (layer over bare) as ratio.
template <typename Bare, typename Layer, typename Prepare = void (*)()>
void MeasureRatio(
    benchmark::State& state, Bare&& bare, Layer&& layer, Prepare&& prepare = [] {}) {
    using Clock = std::chrono::steady_clock;
    auto run = [](auto& work) {
        if constexpr (std::is_void_v<decltype(work())>)
            work();
        else
            benchmark::DoNotOptimize(work());
    };
    auto timed = [&](auto& work) {
        prepare();
        if constexpr (kTimesItself<decltype(work())>) {
            return std::chrono::duration<double, std::milli>(work()).count();
        } else {
            const auto start = Clock::now();
            run(work);
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    };
    prepare();
    run(bare);
    prepare();
    run(layer);
    std::vector<double> bareMs, layerMs, ratios;
    bool bareFirst = true;
    for (auto _ : state) {
        double b = 0, l = 0;
        if (bareFirst) {
            b = timed(bare);
            l = timed(layer);
        } else {
            l = timed(layer);
            b = timed(bare);
        }
        bareFirst = !bareFirst;
        bareMs.push_back(b);
        layerMs.push_back(l);
        ratios.push_back(l / b);
    }
    state.counters["bare_ms"] = Median(bareMs);
    state.counters["layer_ms"] = Median(layerMs);
    state.counters["ratio"] = Median(ratios);
}

}  // namespace benchratio
