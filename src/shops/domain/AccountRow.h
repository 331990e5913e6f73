#pragma once
// The account rows of tuser as the authorisation window's finishers write them: values read out
// of a platform's reply, the sender's address, the marks of the main account, and the row of all
// Taobao shops.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/SysUtils.h"

class TDataSet;
class TADOConnection;
class TADOTable;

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
// No phone or no name: the sender panel of the window has to complete the row.
bool SenderIncomplete(TDataSet& row);

// The server clock's `now` as "yyyy-MM-dd HH:mm:ss".
std::string AuthorisationTime(TDateTime now);

// Each code that follows `key` in `reply`, `skip` characters after its start, added to `codes`
// unless it equals the list's first entry.
void CollectCourierCodes(std::string reply, std::string_view key, std::size_t skip, std::vector<std::string>& codes);

// ---- a shop made current

// The sender the settings page's boxes show.
struct ShownSender {
    std::string name, phone, mobile;
    std::string prov, city, area, town, address;
};
// A new shop without a contact takes the one shown for the shop before it; one without an
// address takes the whole address shown before. Each change is posted; true when one was.
bool TakeOverShownSender(TDataSet& shop, const ShownSender& shown);
// A row of the older layout kept its address in 省, 城市, 区县, 街道, 详址 and the whole of it in
// 地址; the parts move to the newer columns and 地址 is rebuilt from them. Posted.
void ConvertOldAddress(TDataSet& shop);

// ---- the sender saved from the settings page

// The sender boxes' texts by their tuser column: 姓名, 单位名称, prov, city, area, town, address,
// 固话, 邮编, 签名, 网址, 自定义1, 自定义2, 手机, 始发地, 备注.
using SenderTexts = std::map<std::string, std::string>;
// Writes and posts the sender into `row`, with 地址 and 电话 made of its parts. 签名 and 始发地
// belong to the shop's own row only.
void WriteSender(TDataSet& row, const SenderTexts& sender, bool ownRow);
// Moves the shop list `shops` from the shop to the row that shares its sender: the account the
// shop uses (when it is no account of its own, or its sender is not its own: `senderPerShop`
// off), or for an account of several shops of the current account's type (in `accounts`) the row
// of all its shops. False when no row shares it; the list may have moved all the same.
bool MoveToRelatedRow(TDataSet& shops, bool senderPerShop, TADOConnection& orders, TDataSet& accounts);

// Edits the row of `name`, or appends one when there is none.
void EditOrAppend(TADOTable& accounts, const std::string& name);

// ---- the finishers' writes into a row in edit state; the caller posts it

// A shop granted on a platform: the reply of its check, the code's tokens and the time.
struct Grant {
    std::string reply;
    std::string accessToken, refreshToken;
    std::string now;
    // The window lets the user choose a courier: the shop becomes the main account then.
    bool courierChoiceShown = false;
};

// The seller's nick of the Taobao check's reply; empty without one.
std::string TaobaoNick(const std::string& reply);
// A Taobao or Tmall shop: the seller, the platform's sender only into empty sender columns and
// the sender the maker's server keeps over it. `taobaoRows`: Taobao rows before this one.
void WriteTaobaoShop(TDataSet& shop, const Grant& grant, int taobaoRows);
// The row of all Taobao shops is added once a second Taobao shop is there; it takes the sender of
// the main Taobao account (else of the marked one). The table keeps its row.
void AddAllTaobaoShopsRow(TADOConnection& orders, TADOTable& accounts, int taobaoRowsBefore);

// The Cainiao account of a seller without a Taobao shop, from the subscription query's reply.
void WriteCainiaoAccount(TDataSet& account, const std::string& reply, const std::string& accessCode);

// A Pinduoduo mall id is the owner id without its leading and trailing marks.
std::string MallIdFromOwner(const std::string& owner);
// A Pinduoduo shop named `owner`, with the refund address of the reply as its sender.
void WritePddShop(TDataSet& shop, const Grant& grant, const std::string& owner);
// The Pinduoduo e-waybill account of a seller without a Pinduoduo shop.
void WritePddWaybillAccount(TDataSet& account, const Grant& grant, const std::string& owner);

}  // namespace qlk::shops
