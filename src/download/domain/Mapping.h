#pragma once
// What the Taobao and the Pinduoduo mappings share: the values they read of the window, their JSON
// readers, the rows an order becomes and the rules both apply to them.
#include <json/json.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contents/domain/MergedOrder.h"
#include "download/domain/DownloadRules.h"
#include "download/domain/OrderRows.h"
#include "platform/text/SysUtils.h"

namespace qlk::download {

// An order the mapping cannot read: no order number, or a member of another kind than it holds.
class EUnreadableTrade : public Exception {
public:
    using Exception::Exception;
};

// The trades a run passed over because they could not be read, for its closing message.
class SkippedTrades {
public:
    // Runs `read` on one trade. A trade found unreadable there (EUnreadableTrade, or a JSON value
    // of another kind or range than read) is logged under `what` and kept under the number
    // `number` gives, when that can be read; false then. Other failures go on.
    bool Guard(const std::string& what, const std::function<std::optional<std::string>()>& number,
               const std::function<void()>& read);
    bool Empty() const { return count_ == 0; }
    // What the user is told: how many were skipped and the numbers read of them.
    std::string Message() const;

private:
    std::vector<std::string> numbers_;  // the first ones with a number
    std::size_t count_ = 0, numbered_ = 0;
};

// Both texts, each on its own line, when both are there.
std::string JoinedMessage(const std::string& first, const std::string& second);

// What a mapping reads of the window, taken before the run.
struct MappingSettings {
    StatusChoice status;
    std::string selector;    // the shop selector's text, which names the shop of new rows
    bool autoMerge = false;  // 订单自动合并
    // The line's package-contents text from the row as written so far; it may put the goods'
    // short name into 品名 and writes the cleaned 规格.
    std::function<std::string(OrderRow& row)> lineContents;
    // The contents of an order of several lines for its head row, from the order's rows.
    std::function<std::string(const std::vector<OrderRow>& rows)> orderContents;
    // The stored rows of an order by its tid, for a refund to recount the order it is merged in.
    std::function<std::vector<OrderRow>(const std::string& tid)> rowsOfOrder;
};

// Every array met in a walk of the reply (objects member by member, in name order) is a list of
// trades or orders.
void ForEachOrderList(const Json::Value& root, const std::function<void(const Json::Value& list)>& visit);
// The object's members in byte order of their names; null members count as absent.
void ForEachMember(const Json::Value& object,
                   const std::function<void(const std::string& name, const Json::Value& value)>& visit);
const Json::Value* FindKey(const Json::Value& object, const std::string& key);

// JSON members as the mappings read them; a member of another kind raises EUnreadableTrade.
namespace json {
std::string Text(const Json::Value& value, const std::string& name);
double Number(const Json::Value& value, const std::string& name);
std::int64_t Integer(const Json::Value& value, const std::string& name);
bool Boolean(const Json::Value& value, const std::string& name);
// A goods id as decimal text, whether it comes as a number or as text.
std::string GoodsId(const Json::Value& value, const std::string& name);
}  // namespace json

// What tells a goods line's stored row: the line's own id (Taobao's oid, Pinduoduo's sku_id), and
// for rows that hold none of the order's line ids (stored before the id was kept, or imported),
// the goods id and the specification.
struct LineIdentity {
    std::string id, goodsId, spec;
};

// The rows an order becomes: each goods line gets the stored row that holds that line, whatever
// the seller moved since (a split-off part, renumbered lines), or a new row; the head row is the
// first line's.
class MappedRows {
public:
    // `form` is how the platform writes an order of several lines nobody merged yet;
    // `orderContents` composes such an order for its head row (unset: the list's contents pass
    // does, the rows marked "-"); `rowsOfOrder` reads a merged order whose line's refund changed.
    MappedRows(std::vector<OrderRow> stored, const std::vector<LineIdentity>& lines, qlk::contents::LineForm form,
               std::function<std::string(const std::vector<OrderRow>&)> orderContents = {},
               std::function<std::vector<OrderRow>(const std::string&)> rowsOfOrder = {});
    OrderRow& Head() { return rows_.front(); }
    OrderRow& Current() { return rows_.back(); }
    // The next line's row, which becomes the current one.
    OrderRow& NextLine();
    // The rows to write, as the order rule lets them stand; `othersReleased`: the orders merged
    // into this one have just been released.
    std::vector<OrderRow> Take(const std::string& orderNo, qlk::contents::Road road = qlk::contents::Road::Download,
                               bool othersReleased = false);

private:
    std::vector<OrderRow> lines_;  // the row of each line in line order
    std::size_t next_ = 0;
    std::vector<OrderRow> rows_;
    qlk::contents::LineForm form_;
    std::function<std::string(const std::vector<OrderRow>&)> orderContents_;
    std::function<std::vector<OrderRow>(const std::string&)> rowsOfOrder_;
};

// A line's statu: 等待发货 for the waiting list, 退款中 and 货到付款, else the status box's text.
std::string LineStatus(const StatusChoice& status);
// A new order downloaded outside the waiting list (and outside 货到付款) counts as done at its
// creation.
void MarkDoneOutsideWaitingList(OrderRow& head, const std::string& created, const StatusChoice& status);
// odlb of the lines of a several-line order.
int LineSplit(double refunds, bool autoMerge);

}  // namespace qlk::download
