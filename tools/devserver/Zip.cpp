#include "Zip.h"

#include <sys/stat.h>

namespace devserver {

namespace {

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

std::string StoredZip(const std::vector<PackedFile>& files) {
    constexpr std::uint32_t kDosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;
    constexpr std::uint32_t kMadeOnUnix = (3 << 8) | 20;
    std::string archive, directory;
    for (const PackedFile& file : files) {
        const std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
        const std::uint32_t crc = Crc32(file.bytes);
        const std::uint32_t size = static_cast<std::uint32_t>(file.bytes.size());
        auto common = [&](std::string& out) {
            Put16(out, 10);  // version needed
            Put16(out, 0);   // flags
            Put16(out, 0);   // stored
            Put16(out, 0);   // time
            Put16(out, kDosDate);
            Put32(out, crc);
            Put32(out, size);
            Put32(out, size);
            Put16(out, static_cast<std::uint32_t>(file.name.size()));
            Put16(out, 0);  // extra field
        };
        Put32(archive, 0x04034b50);
        common(archive);
        archive += file.name + file.bytes;

        Put32(directory, 0x02014b50);
        Put16(directory, kMadeOnUnix);
        common(directory);
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, (S_IFREG | file.mode) << 16);
        Put32(directory, offset);
        directory += file.name;
    }
    const std::uint32_t directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<std::uint32_t>(files.size()));
    Put16(archive, static_cast<std::uint32_t>(files.size()));
    Put32(archive, static_cast<std::uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    return archive;
}

}  // namespace devserver
