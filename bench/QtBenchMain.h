#pragma once
// main() of the benchmarks that need a QApplication: widgets, painting or the program's windows.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <functional>
#include <vector>

#include "platform/os/System.h"

namespace qlkbench {

// Work that must run while the application still exists, after the last benchmark: windows a
// benchmark keeps from one run to the next go here, not into a static that outlives it.
inline std::vector<std::function<void()>>& BeforeQuit() {
    static std::vector<std::function<void()>> work;
    return work;
}

}  // namespace qlkbench

// As the program does at start, so both sides run under its allocator settings.
int main(int argc, char** argv) {
    qlk::os::KeepFreedMemory();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& work : qlkbench::BeforeQuit()) work();
    return 0;
}
