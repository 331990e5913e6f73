#pragma once
// The bare SQLite work the benchmarks measure the layer against: statements run straight through
// the library, and rows read into plain memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/os/System.h"

namespace benchsqlite {

// Both sides run under the allocator settings the program takes at start.
inline const bool kProgramMemorySettings = (qlk::os::KeepFreedMemory(), true);

inline void Run(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "?";
        sqlite3_free(error);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    sqlite3_close(db);
}

// Every row of `sql`, its "?" marks bound to `texts`, read into memory the plainest way: each
// row one block holding its values' types and bytes end to end. Returns the row count.
// `attached` names another file the statement reaches as "other".
inline size_t ReadRows(const std::filesystem::path& file, const std::string& sql,
                       const std::vector<std::string>& texts = {}, const std::filesystem::path& attached = {}) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (!attached.empty())
        sqlite3_exec(db, ("ATTACH DATABASE '" + attached.string() + "' AS other").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    for (size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> rows;
    std::string row;
    auto append = [&row](const void* bytes, size_t size) { row.append(static_cast<const char*>(bytes), size); };
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        row.clear();
        for (int i = 0; i < columns; ++i) {
            const int type = sqlite3_column_type(stmt, i);
            row.push_back(static_cast<char>(type));
            if (type == SQLITE_INTEGER) {
                const sqlite3_int64 number = sqlite3_column_int64(stmt, i);
                append(&number, sizeof number);
            } else if (type == SQLITE_FLOAT) {
                const double number = sqlite3_column_double(stmt, i);
                append(&number, sizeof number);
            } else if (type != SQLITE_NULL) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                const int size = sqlite3_column_bytes(stmt, i);
                append(&size, sizeof size);
                append(text, size);
            }
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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
        const auto start = Clock::now();
        run(work);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

}  // namespace benchsqlite
