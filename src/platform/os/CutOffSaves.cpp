#include "platform/os/CutOffSaves.h"

#include <cctype>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "platform/os/LifeLock.h"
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

// A PDF a print job writes under its own name plus ".part" until it ends ("a.pdf.part").
bool IsPrintTemporary(const std::string& name) {
    constexpr std::string_view kEnd = ".pdf.part";
    return name.size() > kEnd.size() && std::string_view(name).ends_with(kEnd);
}

// Removes the files of `folder` that `leftOver` names and `ended` tells ended, given whether
// each was last written at least `minimumAge` ago.
std::vector<std::string> RemoveLeftOvers(const std::string& folder, bool (*leftOver)(const std::string&),
                                         const std::function<bool(const fs::path&, bool old)>& ended,
                                         std::chrono::seconds minimumAge, const std::string& cutOff) {
    std::vector<std::string> removed;
    const auto newest = fs::file_time_type::clock::now() - minimumAge;
    std::error_code listing;
    for (fs::directory_iterator it(folder, listing), end; !listing && it != end; it.increment(listing)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        std::error_code error;
        if (!it->is_regular_file(error) || !leftOver(name)) continue;
        const auto written = it->last_write_time(error);
        if (error || !ended(path, written <= newest)) continue;
        if (fs::remove(path, error)) {
            Log("removed " + path.string() + ", left by " + cutOff + " that was cut off");
            removed.push_back(name);
        } else if (error) {
            Log("could not remove " + path.string() + ", left by " + cutOff + " that was cut off: " + error.message());
        }
    }
    return removed;
}

}  // namespace

std::vector<std::string> RemoveCutOffSaves(const std::string& folder, std::chrono::seconds minimumAge) {
    return RemoveLeftOvers(
        folder, IsSaveTemporary, [](const fs::path&, bool old) { return old; }, minimumAge, "a save");
}

std::vector<std::string> RemoveCutOffPrints(const std::string& folder, std::chrono::seconds minimumAge) {
    // A job under way holds its file's lock; where locks tell nothing, its age decides.
    return RemoveLeftOvers(
        folder, IsPrintTemporary,
        [](const fs::path& path, bool old) {
            const LifeState life = LifeOfFileThere(path);
            return life == LifeState::Free || (life == LifeState::Unknown && old);
        },
        minimumAge, "a print job");
}

}  // namespace qlk::os
