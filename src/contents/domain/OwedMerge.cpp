/*
 * Keeps one small text file beside the order file saying that a merge is still owed, so the debt
 * outlives the process. OweMerge writes the data's stamp and a token of its own, replacing the
 * record that stood there. MergeOwed hands the token back only when the stamp matches, and
 * MergePaid deletes the record only when it reads the very token the run took up.
 */
#include "contents/domain/OwedMerge.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"

namespace qlk::contents {

namespace {

// A record is a line of a few words; anything longer is not one.
constexpr std::streamsize kRecordBytes = 200;

struct Record {
    std::int32_t stamp = 0;
    std::string asking;
};

std::optional<Record> Read(const std::string& file, bool& present) {
    std::ifstream in(file, std::ios::binary);
    present = in.is_open();
    if (!present) return std::nullopt;
    // One byte more than the limit is asked for, so a file of 200 bytes passes and a longer one is
    // refused without being read whole.
    std::string bytes(kRecordBytes + 1, '\0');
    in.read(bytes.data(), kRecordBytes + 1);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > static_cast<std::size_t>(kRecordBytes)) return std::nullopt;
    std::istringstream words(bytes);
    Record record;
    std::string end;
    // Exactly two words make a record: "7 410-99-1" reads as stamp 7 and that token, while a third
    // word or a stamp that is no number makes it none.
    if (!(words >> record.stamp >> record.asking) || (words >> end) || record.asking.empty()) return std::nullopt;
    return record;
}

void Remove(const std::string& file, const char* why) {
    if (!::DeleteFile(file) && ::FileExists(file))
        qlk::os::Log(std::string("the record of a merge owed not removed (") + why + "): " + file);
}

}  // namespace

std::string OwedMergeFile(const std::string& orderFile) { return ::ExtractFilePath(orderFile) + "qlk-merge-owed"; }

std::string OweMerge(const std::string& orderFile, std::int32_t stamp) {
    static std::atomic<unsigned> count{0};
    // The hyphens keep the token one word for Read, and the counter tells apart two askings within
    // one clock tick.
    const std::string asking = std::to_string(qlk::os::CurrentProcessId()) + "-" +
                               std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + "-" +
                               std::to_string(++count);
    const std::string file = OwedMergeFile(orderFile);
    if (const auto failed = qlk::os::ReplaceFileContents(file, std::to_string(stamp) + " " + asking + "\n"))
        qlk::os::Log("the record of a merge owed not written: " + *failed);
    return asking;
}

std::string MergeOwed(const std::string& orderFile, std::int32_t stamp) {
    const std::string file = OwedMergeFile(orderFile);
    bool present = false;
    const std::optional<Record> record = Read(file, present);
    if (!present) return {};
    if (!record) {
        Remove(file, "no record");
        return {};
    }
    if (record->stamp != stamp) {
        qlk::os::Log("a merge owed by data a restore replaced is not run");
        Remove(file, "other data");
        return {};
    }
    return record->asking;
}

void MergePaid(const std::string& orderFile, const std::string& asking) {
    if (asking.empty()) return;
    const std::string file = OwedMergeFile(orderFile);
    bool present = false;
    const std::optional<Record> record = Read(file, present);
    if (record && record->asking == asking) Remove(file, "paid");
}

}  // namespace qlk::contents
