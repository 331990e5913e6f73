#pragma once
// What the .xls reader program (xlsreader/, run as a child process so that a fault in reading a
// crafted file ends that process only) writes to its standard output: records of one byte's kind
// and little-endian numbers. Values come as the file holds them; the program that asked turns
// them into cell texts, as it does for every other kind of workbook.
//   'S' length:u32 bytes                     a shared string, numbered from 0 in their order
//   'L' row:u32 column:u32 index:u32         a cell showing a shared string (0-based row, column)
//   'T' row:u32 column:u32 length:u32 bytes  a cell's text
//   'N' row:u32 column:u32 value:8 bytes     a cell's number, the double's bits
//   'A' row:u32 column:u32 value:8 bytes 1904:u8 form:u8  a number shown as a date or time;
//                                            1904: 1 for a workbook that counts its dates from
//                                            1904; form: how it reads (DateForm::Byte)
//   'B' row:u32 column:u32 value:u8          a truth value, 0 false
//   'E' row:u32 column:u32 code:u8           an error value by its code in the file
//   'M' row:u32 column:u32 lastRow:u32 lastColumn:u32  cells merged into one, from the first
//                                            cell through the last
//   'C' code:u16                             the workbook's code page is one the reader does not
//                                            know: its texts were read as Windows-1252
//   'X'                                      the sheet's records end before its end record: the
//                                            cells are those written
//   'R' kind:u8 limit:u8 bound:u64 length:u32 reason  the file is refused (SheetError's values)
//   'D'                                      every cell was written
// Shared strings come before every cell and merge.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sheet/SheetReader.h"

namespace qlk::sheet::xls {

inline constexpr char kSharedString = 'S', kSharedCell = 'L', kText = 'T', kNumber = 'N', kDate = 'A', kBoolean = 'B',
                      kError = 'E', kMerged = 'M', kUnknownCodePage = 'C', kCutShort = 'X', kRefusal = 'R', kDone = 'D';

// Room beyond the cells' budget for the reader's own code, libraries and tables.
inline constexpr std::uint64_t kMemoryRoom = 64ull << 20;
inline constexpr unsigned kCpuSeconds = 60;
// How the reader ends in a build under the sanitizers when they found a fault in it (its
// report is on the standard error the reader shares with the program that started it).
inline constexpr int kSanitizerExitCode = 86;

// The text a spreadsheet program shows for an error value's code; empty for a code it has not.
inline std::string_view ErrorText(std::uint8_t code) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return {};
    }
}

inline void PutNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::uint64_t GetNumber(const char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

// The cells of the reader's records as they come, in pieces of any size: each record is taken
// once it is whole and checked as any outside bytes are, and no more of them is kept than one
// record's bytes. A refusal the reader wrote is thrown as its SheetError, and so is a record
// past a limit, as soon as its first bytes show it.
class ChannelReader {
public:
    explicit ChannelReader(const SheetLimits& limits);
    ~ChannelReader();
    ChannelReader(const ChannelReader&) = delete;
    ChannelReader& operator=(const ChannelReader&) = delete;

    void Take(std::string_view piece);
    // Whether any whole record was taken.
    bool AnyRecord() const { return anyRecord_; }
    // The cells; the records must have ended with their end mark.
    Sheet Finish();

private:
    class Cells;
    // The bytes of the whole record at the front of `records`, or 0 while it is not whole.
    std::size_t RecordBytes(std::string_view records);
    void Record(std::string_view record);

    const SheetLimits& limits_;
    std::unique_ptr<Cells> cells_;
    std::string pending_;  // the front of a record not yet whole
    // A text past a limit is let go as it comes: its refusal stands once it has come whole (a
    // reader's output that ends first is cut short).
    std::uint64_t passing_ = 0;
    std::exception_ptr passingRefusal_;
    bool anyRecord_ = false;
    bool codePageLogged_ = false;
    bool done_ = false;
};

// The same for all the records at once.
Sheet ReadChannel(std::string_view records, const SheetLimits& limits);

}  // namespace qlk::sheet::xls
