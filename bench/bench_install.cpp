// Installing fresh databases: runs at first start and in every test fixture, so it must stay cheap.
// Measured against writing the same two databases bare, in the same run: a compact copy
// (VACUUM INTO) of the files an install made, which writes every page once and nothing more.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "Install.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

fs::path MakeFolder() {
    std::string pattern = (fs::temp_directory_path() / "qlkbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

void CopyCompact(const fs::path& from, const fs::path& to) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(from.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string sql = "VACUUM INTO '" + to.string() + "'";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot copy " + from.string());
}

void BM_InstallDatabases(benchmark::State& state) {
    const fs::path installed = MakeFolder();
    const fs::path dir = MakeFolder();
    const fs::path bareDir = MakeFolder();
    qlkup::Install(installed, QLK_SOURCE_DATA_DIR);
    Clock::duration install{}, bare{};
    for (auto _ : state) {
        auto start = Clock::now();
        qlkup::Install(dir, QLK_SOURCE_DATA_DIR);
        install += Clock::now() - start;
        start = Clock::now();
        for (const char* file : {"order.dba", "backup.dba"}) CopyCompact(installed / file, bareDir / file);
        bare += Clock::now() - start;
        state.PauseTiming();
        for (const fs::path& folder : {dir, bareDir}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        state.ResumeTiming();
    }
    for (const fs::path& folder : {installed, dir, bareDir}) fs::remove_all(folder);
    auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / state.iterations();
    };
    state.counters["install_ms"] = ms(install);
    state.counters["bare_ms"] = ms(bare);
    state.counters["ratio"] = ms(install) / ms(bare);
}
BENCHMARK(BM_InstallDatabases)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
