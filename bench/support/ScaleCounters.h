#pragma once
// The counters of a benchmark that measures an action over big order files against the same action
// over small ones: the window's longest stall and the peak memory of each, and their ratios.
#include <benchmark/benchmark.h>

namespace qlkbench {

struct ScaleCost {
    double stallMs = 0;  // the longest time the window did not answer
    double peakMb = 0;   // the peak memory above where the process stood before
};

// stall_ms, small_stall_ms, peak_mb, small_peak_mb; ratio is stall_ms over small_stall_ms and
// peak_ratio peak_mb over small_peak_mb.
inline void ReportScale(benchmark::State& state, const ScaleCost& big, const ScaleCost& small) {
    state.counters["stall_ms"] = big.stallMs;
    state.counters["small_stall_ms"] = small.stallMs;
    state.counters["peak_mb"] = big.peakMb;
    state.counters["small_peak_mb"] = small.peakMb;
    state.counters["ratio"] = small.stallMs > 0 ? big.stallMs / small.stallMs : 0;
    state.counters["peak_ratio"] = small.peakMb > 0 ? big.peakMb / small.peakMb : 0;
}

}  // namespace qlkbench
