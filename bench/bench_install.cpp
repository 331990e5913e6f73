// Installing fresh databases: runs at first start and in every test fixture, so it must stay cheap.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "Install.h"

namespace fs = std::filesystem;

static void BM_InstallDatabases(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "qlkbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    fs::path dir = pattern;
    for (auto _ : state) {
        qlkup::Install(dir, QLK_SOURCE_DATA_DIR);
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_InstallDatabases)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
