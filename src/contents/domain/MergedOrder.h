#pragma once
// A merged order is one order, on every road that writes rows of it. Its head row keeps the
// recipient (the seller's, when the seller changed it) and the waybill; its other rows keep the
// merge's form; a download, a web read or an import updates the lines it finds and never splits,
// re-heads or un-merges it; an edit of its recipient is an edit of every row. And no label prints
// the platform's masked text. Each road reads the stored rows, puts its own values on top and
// hands them here before it writes.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/domain/OrderMarks.h"
#include "platform/data/Variant.h"

class TADOConnection;
class TDataSet;
namespace qlk::data {
class Statement;
}

namespace qlk::contents {

// A row of shou as a road sees it: the stored values (with the standing a reader adds through
// kStandingColumns) and the road's own writes on top.
class OrderRow {
public:
    OrderRow() = default;
    OrderRow(std::int64_t id, std::map<std::string, Variant> stored) : id_(id), stored_(std::move(stored)) {}

    std::int64_t Id() const { return id_; }
    bool IsNew() const { return id_ == 0; }
    // The written value, else the stored one; null when neither.
    const Variant& Value(const std::string& column) const;
    std::string Text(const std::string& column) const { return Value(column).ToString(); }
    // A value that reads as no number counts as 0.
    double Number(const std::string& column) const;
    const Variant& Stored(const std::string& column) const;
    void Set(const std::string& column, Variant value) { written_[column] = std::move(value); }
    // Takes back a write: the column keeps its stored value.
    void Unset(const std::string& column) { written_.erase(column); }
    bool Writes(const std::string& column) const { return written_.contains(column); }
    const std::map<std::string, Variant>& Written() const { return written_; }

private:
    std::int64_t id_ = 0;
    std::map<std::string, Variant> stored_, written_;
};

// Where the row at `index` (from 0) of an order of `count` rows stands in it: its line number
// and the order's count.
std::vector<std::pair<const char*, Variant>> LinePlace(std::size_t index, std::size_t count);
// The same, with the order's key `tid` and the row's standing: the first row heads the order, the
// others are lines under it.
std::vector<std::pair<const char*, Variant>> PlaceInOrder(const std::string& tid, std::size_t index, std::size_t count);

// What a row of a merged order holds in place of the order's own values, which its head holds.
const std::vector<std::pair<const char*, Variant>>& SubRowForm();

// What a reader selects beside a row's own columns, for the rule to know where the row stands:
// "split_off" (a part the seller split off), "joined" (its order holds lines of other orders),
// "order_edited" (the seller changed the order's recipient), "order_printed" (its label is out).
// An expression list over the table's own name, shou.
extern const char* const kStandingColumns;
// The waybill an order's label carries, which its head row holds: number, courier and routing.
inline constexpr const char* kLabelWaybillColumns[] = {
    "快递单号", "快递", "cpcode", "目的地", "目的地编码", "集包地", "集包地编码", "收件网点", "收件网点编码"};
// The stored columns the rule reads besides those.
extern const std::vector<const char*> kRuleColumns;

// The stored row `id` with its standing, as the rule reads it; nothing when the row is gone.
std::optional<OrderRow> ReadStoredRow(TADOConnection& orders, std::int64_t id);

// The roads that write what a platform or another station says of an order (an edit of the
// seller's own is SettleEdit's).
enum class Road {
    Download,  // 下载 of either platform
    WebRead,   // the seller centre's order pages
    Import,    // the order exchange file
};

// How a platform writes an order of several lines that nobody merged yet: one row per line, each
// its own order (the merge pass joins them when it is on), or already one merged order.
enum class LineForm { PerLine, OneOrder };

struct Settling {
    Road road = Road::Download;
    LineForm form = LineForm::PerLine;
    std::string orderNo;
    // The lines of other orders merged into this one have just left it (its trade closed): what
    // stays is this order's own.
    bool othersReleased = false;
    // The text of an order of several lines for its head row (unset: rows marked "-" for the
    // merge's contents pass).
    std::function<std::string(const std::vector<OrderRow>&)> orderContents;
    // The stored rows of the order `tid`, whoever's lines they are: a line whose refund starts or
    // ends counts its merged order again (unset: only the rows the road writes are counted).
    std::function<std::vector<OrderRow>(const std::string& tid)> rowsOfOrder;
};

// The rows a road writes of one platform order (stored ones and new ones, in line order, the
// first line's first) as the rule lets them stand, and the stored rows of other orders its
// merged order recounts. A line's refund is the platform's; the goods of a line the seller
// changed (商品已改) are the seller's.
std::vector<OrderRow> SettleOrder(std::vector<OrderRow> rows, const Settling& settling);
// The rows an edit writes of one order or part of it. `recipientChanged` says whether the seller
// changed the recipient from what the form showed; `orderHead` is the stored head of the order the
// form opened (null: the first stored head among the rows).
void SettleEdit(std::vector<OrderRow>& rows, bool recipientChanged, const OrderRow* orderHead = nullptr);

// A row of a merged order that its head's closed trade leaves: an order of its own again, under
// its own number, addressed as its own columns say.
void ReleaseFromMergedOrder(OrderRow& row);

// ---- where an order's label and marks live

// A road may start from any row of an order: its head, or a line of an order that came merged,
// that 自动合并订单 merged or that the merge pass merged. The order's label (kLabelWaybillColumns,
// every parcel's number among them) lives on the row that heads it and nowhere else; its print
// marks (快单打印, printime, outb) and ship marks (已发货, sendtime) on each of its rows, a mark of
// any of them the order's (OrderWaitsForLabel); its platform orders in the 订单号 of its rows.

// The id of the row that holds the label of row `rowId`'s order: a row that heads its order or
// stands alone (gid<2) holds its own; a line its order's head (the first under its tid by line
// number), or its own where no head is left. Nothing when the row is gone.
std::optional<std::int64_t> LabelRowOf(TADOConnection& orders, std::int64_t rowId);
// Moves `rows` (a list of shou with id) from its current row to the row that holds its order's
// label. False, with `rows` where it was, when that row is not in the list.
bool ToLabelRow(TADOConnection& orders, TDataSet& rows);
// `columns` of the row that holds the label of row `rowId`'s order; nothing when the row is gone.
std::optional<OrderRow> ReadLabelRow(TADOConnection& orders, std::int64_t rowId,
                                     const std::vector<std::string>& columns);
// Over a row of shou: whether its order waits for a label, none being out (see core's marks).
using qlk::core::OrderWaitsForLabel;

// ---- an order as its label carries it

// Every stored row of the order `tid`, whoever's lines they are: `columns` of each (shou's own
// column names), its head first, then its lines in line order. The head holds what the order's
// label carries (kLabelWaybillColumns); its other rows hold none of it.
std::vector<OrderRow> ReadOrderRows(TADOConnection& orders, const std::string& tid,
                                    const std::vector<std::string>& columns);

// The rows a statement of shou gives, its first column the row's id: each other value under the
// name the statement gives its column.
std::vector<OrderRow> StepOrderRows(qlk::data::Statement& statement);

// ---- masked recipients

// The recipient as the order form shows it and as the seller leaves it.
struct RecipientFields {
    std::string name, mobile, landline, province, city, district, street, detail;
    bool operator==(const RecipientFields&) const = default;
};

// Which of a recipient's texts: the platform masks each in its own way.
enum class RecipientPart { Name, Phone, Address };
// Whether a text still holds the platform's mask: a run of three or more asterisks in place of
// digits or of an address's end ("199****8475", "0755-****", "青年路***"), or a name cut to its
// first one or two characters ("赵**", "欧阳*"). A lone asterisk or two in an address ("3号楼*",
// "A**座") is the address's own.
bool MaskedText(const std::string& text, RecipientPart part);
// The first field of a recipient that is to be sent as typed but still holds the mask: what the
// seller calls it and its text.
struct MaskedField {
    std::string caption, text;
};
std::optional<MaskedField> FirstMaskedField(const RecipientFields& recipient);
// Why a recipient with that field cannot go to a waybill service: the field to fill `where` (the
// form, or empty for the one shown) before `then` (what was refused).
std::string MaskedFieldRefusal(const MaskedField& field, const std::string& where, const std::string& then);

// ---- platform orders and shipping

// A row of an order as 发货 reads it.
struct ShipLine {
    std::string orderNo;  // 订单号
    std::string channel;  // "OTHERS": an order made here, which no platform holds
    std::string refund;   // 退款
};

// What 发货 does with one order inside a label.
enum class OrderShipping {
    Send,      // reported with the label's number; marked shipped once the platform takes it
    Withhold,  // its refunds hold back every line the platform sold: neither reported nor marked
    PassOver,  // an order of no platform: nothing to report, marked shipped with the label
};

// A platform order whose goods leave on an order's label: its number, the rows that carry it
// (the seller's own lines added to it among them) and what 发货 does with it.
struct PlatformOrder {
    std::string orderNo;
    std::vector<std::size_t> rows;
    OrderShipping shipping = OrderShipping::Send;
    // Of a sent order: the rows of the platform's lines whose goods leave, the ones a report
    // names line by line, and the rows its refunds hold back, marked shipped with it.
    std::vector<std::size_t> reported, held;
};
// The orders inside an order whose rows (head first) are `rows`: each number once, in line order.
// A row without a number of its own goes with its head's order. A line held back is one whose
// refund runs or went through (a refused one ships).
std::vector<PlatformOrder> PlatformOrdersOf(const std::vector<ShipLine>& rows);

}  // namespace qlk::contents
