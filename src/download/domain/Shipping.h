#pragma once
// Reporting shipments: which order rows of the list a ship run sends, the items and marks of
// one request to the maker's server, how its reply is read, and the final message of a run.
// The Pinduoduo route sends one order at a time; its rules are here as well.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "contents/domain/MergedOrder.h"

namespace qlk::download {

// The seven ship modes of 发货方式, by item index.
struct ShipMode {
    const char* caption;
    const char* endpoint;  // below the maker's server, followed by ".jsp"
    bool numberOptional;   // an order without waybill number is sent all the same
};
inline constexpr int kShipModeCount = 7;
const ShipMode& ShipModeAt(int index);
enum ShipModeIndex {
    kSelfContact = 0,
    kOnlineDirect,
    kOnlineBooked,
    kOnlineCancel,
    kOnlineConfirm,
    kNoLogistics,
    kReconsign
};

// An order row of the list as the ship run reads it.
struct ShipRow {
    long long id = 0;
    int gid = 0;  // 1 ticked, 0 not, 2 or more a row merged into the order above
    std::string tid, orderNo, oid;
    int odlb = 0;
    std::string cpcode, courier, waybills, channel, refund, shop;
    int orderCount = 0;
    int outb = 0;
};

// Where a platform order is reported: through the maker's server (Taobao and Tmall shops and shops
// of no type), through the Pinduoduo router, or nowhere (a shop of another kind).
enum class ShipRoad { Maker, Pinduoduo, None };
// The shops a run reports for: each one's type by its 用户名, and the shop the list stood on at
// 确定, whose orders are those naming no shop.
struct ShipShops {
    std::map<std::string, std::string> types;
    std::string current;
};
// The road of an order of `shop` whose rows say `channel`: its shop's type; a shop the list does
// not hold by the channel.
ShipRoad RoadOf(const ShipShops& shops, const std::string& shop, const std::string& channel);

// A platform order of a label that goes through another road or another shop than the request
// that met it: it is reported on its own.
struct ShipElsewhere {
    std::size_t first = 0;  // the label's head row
    std::string orderNo, shop;
    ShipRoad road = ShipRoad::Maker;
};

// What a request leaves on a row once the reply accepted it. A withheld refund or a row whose
// numbers would break the body is unticked and keeps its ship state.
struct RowWrite {
    long long id = 0;
    std::string tid;
    bool untick = false;
    bool mark = false;  // 已发货, sendtime now, outb 2 -> 3
    bool clearRefund = false;
    std::string orderNo;  // 订单号: a reply may name the row by it
};

// One request: its items and what it writes when the maker's server takes it.
struct ShipBatch {
    std::string items;     // the sn text
    std::string shop;      // 店铺 of its orders; empty is the shop selected in the list
    int orders = 0;        // orders taken
    std::size_t next = 0;  // where the next request starts
    bool more = false;     // orders remain after this request
    int mode = 0;
    std::vector<RowWrite> writes;
    std::vector<std::string> refundTids;  // refund orders withheld
    // Orders shipped without the lines their refunds hold back.
    std::vector<std::string> partlyShippedTids;
    std::vector<std::string> unsentTids;  // without waybill number, or numbers that would break the body
    std::set<std::string> sentOrders;     // 订单号 and tid of every item: all that a reply may name
    std::string lastCompany, lastWaybill;
    // Single order: withheld as a refund although it could be forced (it has one line); the row.
    std::optional<std::size_t> refundQuestionRow;
    // Single order without waybill number in a mode that needs one.
    bool missingNumber = false;
    std::vector<ShipElsewhere> elsewhere;  // its labels' orders another request reports
};

// What 确定 of the ship dialog sends, for the dialog to name before it does: the ticked orders the
// list shows, or with none the order under the cursor; ticked orders of other lists stay.
struct ShipTarget {
    int tickedOrders = 0;
    std::vector<std::string> cursorOrders;  // the platform orders on the label under the cursor, its head's first
    int tickedElsewhere = 0;
    std::vector<std::string> namedElsewhere;  // 订单号 of the first of them
};
inline constexpr std::size_t kNamedElsewhere = 5;
std::string ShipTargetText(const ShipTarget& target);

// The first number of a 快递单号 that may hold several, separated by blanks.
std::string FirstWaybill(const std::string& waybills);

// The courier's platform code of a row: its cpcode, else the wpid of the template of its 快递.
using CourierCode = std::function<std::string(const std::string& courier)>;

inline constexpr int kShipBatchSize = 20;

// The next request of a run over ticked orders, from `start`. A request takes up to 20 orders and
// only orders of one shop. `distributor` is the courier account whose numbers lose their last
// four characters (empty: none).
// Each platform order goes with the token of its own shop: those of the request's shop go in it,
// the others are left to `elsewhere`.
ShipBatch PlanTickedBatch(const std::vector<ShipRow>& rows, std::size_t start, int mode, const CourierCode& code,
                          const std::string& distributor, const ShipShops& shops = {});
// The request of the order whose row `row` is, when no order is ticked.
ShipBatch PlanSingleOrder(const std::vector<ShipRow>& rows, std::size_t row, int mode, const CourierCode& code,
                          const std::string& distributor, const ShipShops& shops = {});
// The request of one platform order of the label headed at `first`, which a request of another
// road or shop left to its own shop.
ShipBatch PlanPlatformOrder(const std::vector<ShipRow>& rows, const ShipElsewhere& order, int mode,
                            const CourierCode& code, const std::string& distributor);
// The user forced the withheld refund order at `refundQuestionRow` through.
void ForceRefund(ShipBatch& batch, const std::vector<ShipRow>& rows, const std::string& distributor);

// The maker's server's answer to a request: empty when it took every order, "error_..." when it
// refused the token, else the refused orders joined by "," and three closing characters (line
// breaks after them do not count).
struct ShipReply {
    bool refusedAuthorisation = false;
    // It lists an order the request never named (an error page, a cut list): the request failed
    // and nothing of it may be marked.
    bool unreadable = false;
    // Not empty, yet no order before its closing characters ("502", "ok"): nothing of the request
    // may be marked either, and its text names the failure.
    bool namesNoOrder = false;
    std::string text;                   // without leading blanks and trailing line breaks
    std::set<std::string> refusedTids;  // orders the platform refused
};
ShipReply ReadShipReply(const std::string& reply, const std::set<std::string>& sentOrders);

// The writes of an accepted request: rows the reply refused, by their 订单号 or their tid, and
// withheld refunds are unticked and keep their ship state.
std::vector<RowWrite> AcceptedWrites(const ShipBatch& batch, const ShipReply& reply);

// The message that ends a run over the maker's server; `shipped` as RefundNotice takes it.
std::string ShipRunMessage(int mode, const std::string& unsentList, const std::string& refundList,
                           const std::string& partlyShippedList = {}, const std::vector<std::string>& shipped = {});

// What a run's end says of the orders withheld for their refunds, of the orders that shipped
// meanwhile (`shipped`, each once) and of those shipped without their refunded lines (quoted
// lists, either empty).
std::string RefundNotice(const std::string& refundList, const std::string& partlyShippedList,
                         const std::vector<std::string>& shipped = {});

// The message of a run whose orders the platform took but whose marks the order file could not
// store: the orders shipped yet still shown unshipped, and the full disk when that was why.
std::string UnsavedShipMessage(const std::vector<std::string>& shippedOrders, bool diskFull);
// The platform orders of the rows `writes` marks shipped, each once, in order.
std::vector<std::string> MarkedOrders(const std::vector<RowWrite>& writes);

// ---- Pinduoduo

// The reply of pdd.logistics.online.send: shipped, also when the platform says the order was
// shipped, signed for or imported before.
bool PddShipAccepted(const std::string& reply);
// Whether the platform answered that it holds the order as shipped already (已发货, 已签收,
// 重复导入): it took it before, with a number of its own.
bool PddShippedBefore(const std::string& reply);
// Why the platform did not take an order, for the seller: the reply's own words when it gives
// some, then what to check. `shippedWithIt`: the label's other orders the platform took with the
// same number `waybill` (a number refused as used then went to another recipient through them).
std::string PddShipRefusal(const std::string& reply, const std::string& waybill = {},
                           const std::vector<std::string>& shippedWithIt = {});
// Why an order the platform holds as shipped stays unshipped on this label: another part of it
// left with `held`, the platform keeps that number and takes no second one (`waybill`). Empty when
// the label may count as shipped: none held elsewhere, or the same number.
std::string PddHeldNumberRefusal(const std::string& reply, const std::string& held, const std::string& waybill);
// The platform's own words in a refusal, cut to a line; empty when it gives none.
std::string PddRefusalWords(const std::string& reply);
// Whether a refusal is of the courier the request named: the platform's words name the logistics
// company, or, when it gives none, the code sent is no Pinduoduo template's.
bool PddCourierRefused(const std::string& reply, bool pinduoduoCourier);
// Why an order printed on template `courier` cannot ship through Pinduoduo, and the Pinduoduo
// templates of its courier that can (none known: Pinduoduo's templates in general).
std::string PddCourierRefusal(const std::string& courier, const std::vector<std::string>& templates);
// An order the Pinduoduo walk left unshipped, with the reason, and the message that ends the walk:
// 发货成功！ only when every order went.
struct Unshipped {
    std::string orderNo, reason;
};
inline constexpr const char* kPddNoNumber = "尚未获取快递单号，请先获取快递单号！";
// `refundList`, `partlyShippedList` and `shippedOrders` as the maker road's message names them.
std::string PddShipRunMessage(int shipped, const std::vector<Unshipped>& unshipped, const std::string& refundList = {},
                              const std::string& partlyShippedList = {},
                              const std::vector<std::string>& shippedOrders = {});
// The message of a walk a failed request stopped at order `stoppedAt`: what went before it too.
std::string PddShipStoppedMessage(int shipped, const std::vector<Unshipped>& unshipped, const std::string& stoppedAt);
// The tracking number sent for `logisticsId`: logistics id 344 takes it without its last four.
std::string PddTrackingNumber(const std::string& logisticsId, const std::string& waybill);
// A numeric logistics id is sent as it stands; a courier letter code is looked up by template.
bool IsLetterCourierCode(const std::string& code);
// What one tick of the Pinduoduo walk does with the order headed at `first`: each order on its
// label, whether it is reported, withheld for its refunds or passed over as one of no platform,
// with the rows it marks once shipped.
struct PddShipment {
    std::string orderNo;
    std::string shop;  // whose token reports it
    ShipRoad road = ShipRoad::Pinduoduo;
    std::vector<long long> ids;
    qlk::contents::OrderShipping shipping = qlk::contents::OrderShipping::Send;
    bool partly = false;  // it ships without the lines its refunds hold back
};
std::vector<PddShipment> PddShipments(const std::vector<ShipRow>& rows, std::size_t first, const ShipShops& shops = {});
// The refusal a maker's server's reply gives as a list of orders, for an order the seller reads of.
inline constexpr const char* kMakerShipAdvice =
    "请确认是否已录入快递单号、是否与快递已揽收单号重复或关联店铺是否已获取授权";
// The end of a maker run whose labels held Pinduoduo orders the router refused: those follow.
std::string WithRouterRefusals(const std::string& message, const std::vector<Unshipped>& unshipped);
// Where the walk goes after the order at `first`: the next ticked first row, or rows.size().
std::size_t NextTickedOrder(const std::vector<ShipRow>& rows, std::size_t first);
// The first row of the order that row `row` belongs to.
std::size_t OrderHead(const std::vector<ShipRow>& rows, std::size_t row);

}  // namespace qlk::download
