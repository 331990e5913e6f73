#pragma once
// Zip archives of stored (uncompressed) entries, for the packages devserver hands out.
#include <cstdint>
#include <string>
#include <vector>

namespace devserver {

struct PackedFile {
    std::string name;
    std::string bytes;
    std::uint32_t mode;  // Unix permission bits
};

// The archive's bytes; entries keep their Unix permissions.
std::string StoredZip(const std::vector<PackedFile>& files);

}  // namespace devserver
