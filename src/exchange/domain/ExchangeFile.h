#pragma once
// The order exchange file: a password archive (extension ".de") that carries ready-to-print
// orders, waybill data included, as the GBK text "bookmd.det" of 15 comma-ended fields a line.
// Only that member is taken out, into a private folder, and read as a plain file.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "exchange/domain/Archiver.h"

namespace qlk::exchange {

inline constexpr const char* kExchangeMember = "bookmd.det";
inline constexpr std::uintmax_t kExchangeFileLimit = 64u << 20;
inline constexpr int kExchangeFields = 15;

struct ExchangeLine {
    int number = 0;  // the line of the file, from 1
    std::array<std::string, kExchangeFields> fields;
};

struct ExchangeLines {
    std::vector<ExchangeLine> lines;
    int shortLines = 0;  // lines with fewer than 15 fields, not taken
};

// Lines end at CR LF or LF; empty lines are skipped, fields past the 15th ignored, and a last
// line without an end is taken like the others. A line of 14 values and a comma is short; one
// whose 15th value lacks its comma is not. `gbk` is the file's bytes.
ExchangeLines ParseExchangeLines(const std::string& gbk);

// Lists the archive, takes its member named bookmd.det out alone and reads it.
class ExchangeUnpack {
public:
    ExchangeUnpack(ArchiverSettings archiver, std::string archive);
    ~ExchangeUnpack();
    // Moves on without waiting; false while the archiver works.
    bool Poll();
    bool Succeeded() const { return done_ && failure_.empty(); }
    // The user's message when it failed.
    const std::string& Failure() const { return failure_; }
    // The file's bytes once it succeeded.
    const std::string& Content() const { return content_; }

private:
    bool Fail(const std::string& message, const std::string& logLine);
    bool PollExtraction();
    // The message of an archive that unpacks past the limit.
    std::string TooLarge() const;

    ArchiverSettings archiver_;
    std::string archive_;
    std::unique_ptr<PrivateFolder> stage_;
    std::unique_ptr<os::RunningProgram> run_;
    std::unique_ptr<BoundedExtraction> extraction_;
    bool done_ = false;
    std::string failure_;
    std::string content_;
};

}  // namespace qlk::exchange
