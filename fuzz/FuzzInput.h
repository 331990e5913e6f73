#pragma once
// What every harness shares: the input as a file where a reader takes a path, and limits small
// enough that a fuzzer's memory bound sees a runaway allocation rather than a legitimate one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Log.h"
#include "platform/sheet/SheetReader.h"

namespace qlk::fuzz {

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at NUL bytes into `count` parts, the last one taking the rest; a part the input
// lacks is empty. One input carries a reply and the values a reader takes beside it.
inline std::vector<std::string> Parts(std::string_view bytes, std::size_t count) {
    std::vector<std::string> parts;
    while (parts.size() + 1 < count) {
        const std::size_t end = bytes.find('\0');
        if (end == std::string_view::npos) break;
        parts.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    parts.emplace_back(bytes);
    parts.resize(count);
    return parts;
}

// A folder of this process for its input file and its log, removed when the run ends (a run
// stopped by a fault keeps it).
inline const std::filesystem::path& ProcessFolder() {
    static const std::filesystem::path* const folder = [] {
        auto* dir = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                              ("qlk-fuzz-" + std::to_string(getpid())));
        std::filesystem::create_directories(*dir);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ProcessFolder(), ignored);
        });
        return dir;
    }();
    return *folder;
}

// The readers log every refusal; a run of millions would otherwise write them beside whatever
// folder the harness was started from.
inline const bool kLogInProcessFolder = [] {
    qlk::os::SetLogFile((ProcessFolder() / "qlkdesk.log").string());
    return true;
}();

// The input written to a file of this process, named with `suffix` (readers that pick a road by
// the name see the one the harness is for).
inline std::string InputFile(std::string_view bytes, const std::string& suffix) {
    const std::string path = (ProcessFolder() / ("input" + suffix)).string();
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return path;
}

inline qlk::sheet::SheetLimits SmallLimits() {
    qlk::sheet::SheetLimits limits;
    limits.fileBytes = 4ull << 20;
    limits.partBytes = 64ull << 20;
    limits.heldBytes = 64ull << 20;
    limits.roomBytes = 32ull << 20;
    limits.textBytes = 1ull << 20;
    return limits;
}

}  // namespace qlk::fuzz
