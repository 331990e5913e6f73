#pragma once
// The bare SQLite work the benchmarks measure the layer against: statements run straight through
// the library, and rows read into plain memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace benchsqlite {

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

using Value = std::variant<std::monostate, sqlite3_int64, double, std::string>;

// Every row of `sql`, its "?" marks bound to `texts`, read into memory; returns the row count.
inline size_t ReadRows(const std::filesystem::path& file, const std::string& sql,
                       const std::vector<std::string>& texts = {}) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    for (size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::vector<Value>> rows;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL: row.emplace_back(); break;
            case SQLITE_INTEGER: row.emplace_back(sqlite3_column_int64(stmt, i)); break;
            case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, i)); break;
            default:
                row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                             sqlite3_column_bytes(stmt, i)));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows.size();
}

// Runs the bare work and the layer's in turn, so the ratio compares runs made under the same
// conditions; reports bare_ms, layer_ms and ratio (layer over bare).
template <typename Bare, typename Layer>
void MeasureRatio(benchmark::State& state, Bare&& bare, Layer&& layer) {
    using Clock = std::chrono::steady_clock;
    Clock::duration bareTime{}, layerTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(bare());
        auto middle = Clock::now();
        benchmark::DoNotOptimize(layer());
        layerTime += Clock::now() - middle;
        bareTime += middle - start;
    }
    auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / state.iterations();
    };
    state.counters["bare_ms"] = ms(bareTime);
    state.counters["layer_ms"] = ms(layerTime);
    state.counters["ratio"] = ms(layerTime) / ms(bareTime);
}

}  // namespace benchsqlite
