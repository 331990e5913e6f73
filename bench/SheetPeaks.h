#pragma once
// What the sheet readers' memory benchmarks share: large files written piece by piece, and the
// peak of opening one against the bare read of its bytes in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "PeakMemory.h"
#include "platform/os/System.h"
#include "platform/sheet/SheetReader.h"

namespace qlkbench {

// The target of every reader: the cells' bound and room for the reader itself.
inline const std::uint64_t kSheetBudget = qlk::sheet::SheetLimits{}.heldBytes + (64ull << 20);

inline std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("qlk-bench-" + std::to_string(getpid()) + "-" + name);
}

inline std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Writes `head`, then `piece` until the file holds `bytes`, then `tail`.
inline void WriteRepeated(const std::filesystem::path& path, const std::string& head, const std::string& piece,
                          std::uint64_t bytes, const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    for (std::uint64_t written = head.size(); written < bytes && !piece.empty(); written += piece.size()) out << piece;
    out << tail;
}

// The peaks of reading the file's bytes and of `read` reading it, labelled with what the reader
// made of it; the file is removed after.
template <typename Read>
void MeasureRead(benchmark::State& state, const std::filesystem::path& path, Read&& read) {
    qlk::os::KeepFreedMemory();
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    ReportPeaks(
        state, static_cast<double>(size >> 20),
        [&] {
            std::ifstream in(path, std::ios::binary);
            std::string bytes(size, '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            benchmark::DoNotOptimize(bytes.data());
        },
        [&] {
            try {
                read();
                state.SetLabel("read");
            } catch (const qlk::sheet::SheetError& e) {
                state.SetLabel(e.what());
            }
        });
    std::filesystem::remove(path);
    state.counters["budget_mb"] = static_cast<double>(kSheetBudget >> 20);
}

// The same of opening the file as a sheet.
inline void MeasureOpenSheet(benchmark::State& state, const std::filesystem::path& path) {
    MeasureRead(state, path, [&] { benchmark::DoNotOptimize(qlk::sheet::OpenSheet(path.string())); });
}

}  // namespace qlkbench
