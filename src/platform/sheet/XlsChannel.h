#pragma once
// What the old .xls reader program (xlsreader/, run as a child process so a fault of the .xls
// library ends that process only) writes to its standard output: records of one byte's kind and
// little-endian numbers.
//   'T' row:u32 column:u32 length:u32 bytes  a cell's text (0-based row and column)
//   'N' row:u32 column:u32 value:8 bytes    a cell's number, the double's bits
//   'R' kind:u8 limit:u8 bound:u64 length:u32 reason  the file is refused (SheetError's values)
//   'D'                                     every cell was written
#include <cstdint>
#include <string>

namespace qlk::sheet::xls {

inline constexpr char kText = 'T', kNumber = 'N', kRefusal = 'R', kDone = 'D';

// What the reader's memory takes per cell of the sheet's rectangle (the library holds each).
inline constexpr std::uint64_t kBytesPerCell = 16;
// Room beyond the cells' budget for the reader's own code, libraries and the library's tables.
inline constexpr std::uint64_t kMemoryRoom = 64ull << 20;
inline constexpr unsigned kCpuSeconds = 60;

inline void PutNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::uint64_t GetNumber(const char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

}  // namespace qlk::sheet::xls
