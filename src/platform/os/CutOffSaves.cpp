#include "platform/os/CutOffSaves.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/os/Log.h"

namespace fs = std::filesystem;

namespace qlk::os {

namespace {

// "<name>.<ext>.XXXXXX", as mkostemp completes ReplaceFileContents' template.
bool IsSaveTemporary(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot != 7) return false;
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    const size_t extension = name.rfind('.', dot - 1);
    return extension != std::string::npos && extension > 0 && extension + 1 < dot;
}

}  // namespace

std::vector<std::string> RemoveCutOffSaves(const std::string& folder, std::chrono::seconds minimumAge) {
    std::vector<std::string> removed;
    const auto newest = fs::file_time_type::clock::now() - minimumAge;
    std::error_code listing;
    for (fs::directory_iterator it(folder, listing), end; !listing && it != end; it.increment(listing)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        std::error_code error;
        if (!it->is_regular_file(error) || !IsSaveTemporary(name)) continue;
        const auto written = it->last_write_time(error);
        if (error || written > newest) continue;
        if (fs::remove(path, error)) {
            Log("removed " + path.string() + ", left by a save that was cut off");
            removed.push_back(name);
        } else if (error) {
            Log("could not remove " + path.string() + ", left by a save that was cut off: " + error.message());
        }
    }
    return removed;
}

}  // namespace qlk::os
