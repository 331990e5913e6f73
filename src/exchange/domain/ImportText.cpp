#include "exchange/domain/ImportText.h"

#include <filesystem>
#include <fstream>
#include <new>

namespace qlk::exchange {

std::optional<std::string> ReadTextFileBytes(const std::string& path, std::uint64_t maxBytes, bool& tooLarge) {
    tooLarge = false;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    if (size > maxBytes) {
        tooLarge = true;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    try {
        // A file that grew since it was measured is still read only to one byte past the limit.
        std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (in.bad()) return std::nullopt;
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > maxBytes) {
            tooLarge = true;
            return std::nullopt;
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        tooLarge = true;
        return std::nullopt;
    }
}

std::string MegabytesText(std::uint64_t bytes) { return std::to_string(bytes >> 20) + "MB"; }

}  // namespace qlk::exchange
