// Shipments reported to the sandbox platforms. The maker's ship endpoints take "sess" and an sn
// text of items "<company>,<waybill>,<order>,[<sub-order>,];" and answer the order numbers they
// refuse, joined by "," and followed by three characters, or nothing when all were taken: an
// order not of the token's shop, a waybill number another recipient's order shipped with, an order
// shipped with another number (but by 重新发货), a cancel of an order never shipped. The router's
// pdd.logistics.online.send ships one order of the shop. As the platforms do, one number ships several orders of one
// shop to one recipient in one parcel (合并发货). The control path makes both refuse the authorisation or named orders,
// stall past the read time-out or drop.
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "Endpoints.h"
#include "Numbers.h"

namespace devserver {

namespace {

enum class Fault { None, Refuse, Stall, Drop };

struct ShipState {
    std::mutex mutex;
    Fault fault = Fault::None;
    std::set<std::string> refusedOrders;
    struct Shipped {
        std::string waybill, recipient;
        bool pinduoduo = false;  // each platform knows only the numbers its own orders shipped with
    };
    std::map<std::string, Shipped> shipped;  // by order number
};

ShipState& State() {
    static ShipState state;
    return state;
}

Fault CurrentFault() {
    std::lock_guard lock(State().mutex);
    return State().fault;
}

// Called without the state's lock held: a stall must not block the other requests.
Reply Delivered(Reply reply) {
    const Fault now = CurrentFault();
    if (now == Fault::Stall) numbers::StallPastReadTimeout();
    if (now == Fault::Drop) reply.drop = true;
    return reply;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// Whether `order` to `recipient` may ship with `waybill`: no order of its platform to another
// recipient shipped with that number.
bool WaybillFree(const ShipState& state, const std::string& order, const std::string& waybill,
                 const std::string& recipient, bool pinduoduo) {
    for (const auto& [other, shipped] : state.shipped)
        if (shipped.pinduoduo == pinduoduo && shipped.waybill == waybill && other != order &&
            shipped.recipient != recipient)
            return false;
    return true;
}

Reply MakerShip(const Config& config, const Request& request, const std::string& endpoint) {
    const auto orders = TaobaoShopOrders(config, request.Field("sess"));
    if (!orders || CurrentFault() == Fault::Refuse) return Delivered(GbkReply("error_session"));
    std::string refused;
    ShipState& state = State();
    std::unique_lock lock(state.mutex);
    for (const std::string& item : Split(request.Field("sn"), ';')) {
        const std::vector<std::string> fields = Split(item, ',');
        if (fields.size() < 3) continue;
        const std::string& waybill = fields[1];
        const std::string& order = fields[2];
        const auto known = orders->find(order);
        bool taken = known != orders->end() && !state.refusedOrders.count(order);
        if (taken && endpoint == "sendonca") {
            taken = state.shipped.erase(order) > 0;
        } else if (taken && endpoint != "sendone" && endpoint != "dum") {
            // A parcel shipped keeps its number: only 重新发货 changes it.
            const auto before = state.shipped.find(order);
            const bool heldElse = before != state.shipped.end() && !before->second.waybill.empty() &&
                                  before->second.waybill != waybill && endpoint != "consign";
            taken = !heldElse && WaybillFree(state, order, waybill, known->second, false);
            if (taken) state.shipped[order] = {waybill, known->second};
        } else if (taken && endpoint == "dum") {
            state.shipped.emplace(order, ShipState::Shipped{"", known->second});
        }
        if (!taken && refused.find(order + ",") == std::string::npos) refused += order + ",";
    }
    lock.unlock();
    if (!refused.empty()) refused.back() = '#', refused += "ok";
    return Delivered(GbkReply(refused));
}

Reply RouterShipFailure(const std::string& message) {
    return JsonReply("{\"error_response\":{\"error_code\":10000,\"error_msg\":" + Quoted(message) +
                     ",\"request_id\":\"sandbox\"}}");
}

// The logistics ids of the Pinduoduo templates the catalogue seeds.
const std::set<std::string>& KnownLogisticsIds() {
    static const std::set<std::string> ids = [] {
        std::set<std::string> found;
        std::ifstream in(DataDir() / "report.tsv");
        std::string line;
        std::getline(in, line);
        const std::vector<std::string> header = Split(line, '\t');
        std::size_t wpid = header.size();
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == "wpid") wpid = i;
        while (std::getline(in, line)) {
            const std::vector<std::string> cells = Split(line, '\t');
            if (wpid < cells.size() && !cells[wpid].empty()) found.insert(cells[wpid]);
        }
        return found;
    }();
    return ids;
}

}  // namespace

std::optional<Reply> PddShipMethod(const Config& config, const std::string& method,
                                   const std::vector<std::pair<std::string, std::string>>& pairs) {
    if (method != "pdd.logistics.online.send") return std::nullopt;
    const std::string order = PairValue(pairs, "order_sn"), waybill = PairValue(pairs, "tracking_number");
    ShipState& state = State();
    {
        std::lock_guard lock(state.mutex);
        if (state.fault == Fault::Refuse) return RouterShipFailure("access_token已过期");
    }
    if (waybill.empty()) return Delivered(RouterShipFailure("运单号不能为空"));
    if (!KnownLogisticsIds().count(PairValue(pairs, "logistics_id")))
        return Delivered(RouterShipFailure("物流公司不存在"));
    const std::optional<std::string> recipient = PddOrderRecipient(config, order);
    if (!recipient) return Delivered(RouterShipFailure("订单不存在"));
    const char* refusal = nullptr;
    {
        std::lock_guard lock(state.mutex);
        if (state.refusedOrders.count(order))
            refusal = "订单状态不可发货";
        else if (state.shipped.count(order))
            refusal = "订单已发货";
        else if (!WaybillFree(state, order, waybill, *recipient, true))
            refusal = "运单号已被使用";
        else
            state.shipped[order] = {waybill, *recipient, true};
    }
    if (refusal) return Delivered(RouterShipFailure(refusal));
    return Delivered(JsonReply(R"({"logistics_online_send_response":{"is_success":true,"request_id":"sandbox"}})"));
}

void AddShipEndpoints(EndpointTable& table, const Config& config) {
    for (const char* endpoint : {"send", "sendon", "sendone", "sendonca", "sendonco", "dum", "consign"})
        table.Add(
            "POST", std::string("/qlkdata/qk/") + endpoint + ".jsp",
            [config, endpoint = std::string(endpoint)](const Request& r) { return MakerShip(config, r, endpoint); });
    table.Add("", "/devserver/ship", [](const Request& request) {
        static const std::map<std::string, Fault> names = {
            {"none", Fault::None}, {"refuse", Fault::Refuse}, {"stall", Fault::Stall}, {"drop", Fault::Drop}};
        const std::string name = request.Field("fault");
        auto found = names.find(name.empty() ? "none" : name);
        if (found == names.end()) return Reply{.status = 400, .body = "unknown fault", .contentType = "text/plain"};
        std::lock_guard lock(State().mutex);
        State().fault = found->second;
        const std::string orders = request.Field("orders");
        State().refusedOrders.clear();
        for (const std::string& order : Split(orders, ',')) State().refusedOrders.insert(order);
        return Reply{.body = "ok", .contentType = "text/plain"};
    });
    table.Add("GET", "/devserver/ship/shipped", [](const Request&) {
        std::lock_guard lock(State().mutex);
        std::string list;
        for (const auto& [order, shipped] : State().shipped) list += order + "\t" + shipped.waybill + "\n";
        return Reply{.body = list, .contentType = "text/plain; charset=utf-8"};
    });
}

}  // namespace devserver
