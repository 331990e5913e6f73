#pragma once
// The process's resident high-water mark, for the benchmarks that hold a reading's memory to a
// bound: reset before the reading, read after it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>

namespace qlkbench {

inline double StatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size()));
    return 0;
}

// The high-water mark `read` drives the process to, in MB above where it started.
template <typename Read>
double PeakMb(Read&& read) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double start = StatusKilobytes("VmRSS:");
    read();
    return (StatusKilobytes("VmHWM:") - start) / 1024;
}

// The peaks of a bare read of a file of `fileMb` and of the layer's read of it, each run once an
// iteration, as counters beside the layer's over the bare one's.
template <typename Bare, typename Layer>
void ReportPeaks(benchmark::State& state, double fileMb, Bare&& bare, Layer&& layer) {
    double barePeak = 0, layerPeak = 0;
    for (auto _ : state) {
        barePeak = PeakMb(bare);
        layerPeak = PeakMb(layer);
    }
    state.counters["file_mb"] = fileMb;
    state.counters["bare_peak_mb"] = barePeak;
    state.counters["layer_peak_mb"] = layerPeak;
    state.counters["ratio"] = barePeak > 0 ? layerPeak / barePeak : 0;
}

}  // namespace qlkbench
