#pragma once
// What the account finishers of the authorisation window share: reading values out of a
// platform's reply, and writing them into an account row of tuser.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDataSet;
class TForm1;

namespace qlk::shops {

// The value after the first `key` in `reply`: it starts `skip` characters after the key's start
// and runs up to the first of `terminators`. Nothing when the key is absent; empty when no
// terminator follows.
std::optional<std::string> ScanValue(const std::string& reply, std::string_view key, std::size_t skip,
                                     std::string_view terminators = "\"");

// How a reply value reaches its column.
enum class Absent { Keep, Empty };
struct ReplyField {
    const char* key;
    std::size_t skip;
    const char* column;
    // What an absent key does to the column.
    Absent absent = Absent::Keep;
    // Only a column that is still empty takes the value.
    bool onlyIntoEmpty = false;
    const char* terminators = "\"";
};
// Writes the fields in order into `row`, which is in edit state; true for each key found.
std::vector<bool> WriteReplyFields(TDataSet& row, const std::string& reply, const std::vector<ReplyField>& fields);

void SetColumn(TDataSet& row, const char* column, const std::string& value);

// Marks the row as the main account of its kind with an e-waybill service, served by `shopId`.
void MarkMainAccount(TDataSet& row, const std::string& shopId);
// Download watermarks start at the authorisation time; a known shop keeps its own.
void StartWatermarks(TDataSet& row, const std::string& now);
// The platform's address parts 省, 城市, 区县, (街道,) 详址 as the sender's prov, city, area,
// (town,) address; with `onlyIntoEmpty` a sender part that is set stays.
void MirrorPlatformAddress(TDataSet& row, bool withTown, bool onlyIntoEmpty = false);
// 省 + 城市 + 区县 + 详址, the address as the platform gave it.
std::string PlatformAddress(TDataSet& row);
// 手机 + " " + 固话.
std::string CombinedPhones(TDataSet& row);

// The server clock's now as "yyyy-MM-dd HH:mm:ss".
std::string AuthorisationTime(TForm1& main);

// Each code that follows `key` in `reply`, `skip` characters after its start, added to `codes`
// unless it equals the list's first entry.
void CollectCourierCodes(std::string reply, std::string_view key, std::size_t skip, std::vector<std::string>& codes);

// Columns of the main window's sender boxes: the eight that show the current shop's sender, the
// fourteen the row of all Taobao shops takes over, and all sixteen.
enum class SenderBoxes { Eight, Fourteen, Sixteen };
void LoadSenderBoxes(TForm1& main, TDataSet& row, SenderBoxes which);
// The fourteen boxes into the row.
void StoreSenderBoxes(TForm1& main, TDataSet& row);

}  // namespace qlk::shops
