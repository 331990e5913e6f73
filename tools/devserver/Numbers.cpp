#include "Numbers.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <tuple>

#include "PrintDataCodec.h"
#include "SandboxAccounts.h"
#include "SandboxOrders.h"
#include "platform/text/Gbk.h"

namespace devserver::numbers {

namespace {

std::mutex mutex;
std::atomic<Fault> fault{Fault::None};
// Quantities left, by courier code and branch position; filled from the sandbox on first use.
std::map<std::string, std::vector<int>> quantities;
int expressLeft = sandbox::kExpressAvailable;
// Twelve digits that go on from where an earlier start left off (a later start begins at a later
// millisecond), so orders a previous run numbered never meet their number again.
long long FirstNumber() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return 800000000000 + ms % 100000000000;
}
long long nextNumber = FirstNumber();
std::set<std::string> givenBack;

// The numbers of a counted-package order: its parent and one number per package id.
struct Parcels {
    std::string parent;
    std::map<int, std::string> numbers;
};
// By courier code and order number.
std::map<std::pair<std::string, std::string>, Parcels> parcelsByOrder;
// The number of an order's package asked for without a package count, by service, courier code,
// order number and package id (as sent): asking again gives the same number until it is given
// back, and each package id of an order has a number of its own.
std::map<std::tuple<std::string, std::string, std::string, std::string>, std::string> singleByPackage;
// The express-data service's numbers by order code.
std::map<std::string, std::string> expressByOrderCode;
// Every number handed out, in order, with the order it went to.
std::vector<std::pair<std::string, std::string>> issued;
// The encrypted print data of every number a request was given, as the replies' strings hold it.
std::map<std::string, std::string> printDataByNumber;

void FillOnce() {
    if (!quantities.empty()) return;
    for (const sandbox::Courier& courier : sandbox::Subscriptions())
        for (const sandbox::Branch& branch : courier.branches) quantities[courier.code].push_back(branch.quantity);
}

// Program text from a body the program sends as GBK.
std::string FromBody(const std::string& bytes) {
    return qlk::gbk::IsValidUtf8(bytes) ? bytes : qlk::gbk::ToUtf8(bytes);
}

std::string Prefix(const std::string& courier) {
    if (courier == "YTO") return "YT";
    if (courier == "EMS") return "E";
    return courier;
}

std::string TakeNumber(const std::string& courier) { return Prefix(courier) + std::to_string(nextNumber++); }

// A number that has been given back is owed to nobody.
std::string Owed(decltype(singleByPackage)::iterator found) {
    if (found == singleByPackage.end()) return {};
    if (givenBack.count(found->second) == 0) return found->second;
    singleByPackage.erase(found);
    return {};
}

struct PackageRequest {
    bool counted = false;  // the request names the total package count
    std::string id;        // the package id as the request sends it
    int parcel = 0;        // of a counted request: the package's place, 1..9999
    std::string order;
    std::string service;  // which service was asked: each keeps its own numbers
    bool named = false;   // the request names its order
};

// A package id as text, whether sent as a string or a number.
std::string PackageIdText(const QJsonValue& value) {
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 17).toStdString() : value.toString().toStdString();
}

// The place of a counted package: 1..9999, or 0 for an id no parcel numbering can take.
int ParcelPlace(const std::string& id) {
    int place = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), place);
    return error == std::errc() && end == id.data() + id.size() && place >= 1 && place <= 9999 ? place : 0;
}

// The number `request` is owed when it already has one; under the lock.
std::string OwedNumber(const std::string& courier, const PackageRequest& request) {
    if (!request.counted)
        return request.named ? Owed(singleByPackage.find({request.service, courier, request.order, request.id}))
                             : std::string();
    const auto found = parcelsByOrder.find({courier, request.order});
    if (found == parcelsByOrder.end()) return {};
    const Parcels& parcels = found->second;
    bool anyGivenBack = givenBack.count(parcels.parent) > 0;
    for (const auto& [id, number] : parcels.numbers) anyGivenBack = anyGivenBack || givenBack.count(number) > 0;
    if (anyGivenBack) {
        parcelsByOrder.erase(found);
        return {};
    }
    const auto package = parcels.numbers.find(request.parcel);
    return package == parcels.numbers.end() ? std::string() : package->second;
}

// A fresh number for `request`; under the lock.
std::string NewNumber(const std::string& courier, const PackageRequest& request) {
    std::string number;
    if (!request.counted) {
        number = TakeNumber(courier);
        if (request.named) singleByPackage[{request.service, courier, request.order, request.id}] = number;
    } else {
        Parcels& parcels = parcelsByOrder[{courier, request.order}];
        if (parcels.parent.empty()) parcels.parent = TakeNumber(courier);
        char serial[8];
        std::snprintf(serial, sizeof serial, "%04d", request.parcel);
        number = parcels.numbers[request.parcel] = parcels.parent + serial;
    }
    issued.emplace_back(number, request.order);
    return number;
}

// Stalled replies wait here until the program's read time-out has passed or the server stops.
std::mutex stallMutex;
std::condition_variable stallEnd;
bool stopping = false;

// Holds the caller while the program's read time-out passes, or hands back the reply.
Reply Delivered(Reply reply) {
    if (fault == Fault::Stall) StallPastReadTimeout();
    if (fault == Fault::Drop) reply.drop = true;
    // The number (it was handed out all the same) reaches the program spoilt.
    static const std::regex number(R"re("(waybill_code|waybillCode|LogisticCode)":"[A-Za-z]*([0-9]+)")re");
    if (fault == Fault::NullNumber) reply.body = std::regex_replace(reply.body, number, "\"$1\":null");
    if (fault == Fault::BareNumber) reply.body = std::regex_replace(reply.body, number, "\"$1\":$2");
    if (fault == Fault::Html)
        reply = Reply{.body =
                          "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1>"
                          "<p>The proxy server received an invalid response.</p></body></html>",
                      .contentType = "text/html"};
    if (fault == Fault::Huge)
        reply.body = "{\"waybill_code\":\"" + std::string(5 * 1024 * 1024, '7') + "\",\"waybillCode\":\"" +
                     std::string(1000, '7') + "\"}";
    return reply;
}

enum class Outcome { Numbered, BadRequest, NotSubscribed, NoBranch, NotEnough };

struct Applied {
    Outcome outcome = Outcome::BadRequest;
    std::string courier, number, objectId = "1";
    bool encrypt = false;
    std::string province, city, district;
    QJsonObject recipient, sender;
};

QJsonValue Member(const QJsonObject& object, const char* snake, const char* camel) {
    return object.contains(snake) ? object.value(snake) : object.value(camel);
}

printstub::Party PartyOf(const QJsonObject& person) {
    const QJsonObject address = person.value("address").toObject();
    auto text = [](const QJsonObject& o, const char* key) { return o.value(key).toString().toStdString(); };
    return {text(person, "name"),  text(person, "mobile"),    text(person, "phone"), text(address, "province"),
            text(address, "city"), text(address, "district"), text(address, "town"), text(address, "detail")};
}

void Reveal(QJsonObject& recipient, const qlksandbox::Recipient& held) {
    recipient["name"] = QString::fromStdString(held.name);
    recipient["mobile"] = QString::fromStdString(held.mobile);
    recipient["phone"] = QString::fromStdString(held.phone);
    QJsonObject address = recipient.value("address").toObject();
    address["detail"] = QString::fromStdString(held.detail);
    recipient["address"] = address;
}

// The encrypted print data as the services issue it, members only, the way a reply's string
// holds it: its slashes escaped.
std::string EncryptedPrintDataOf(const std::string& number, const QJsonObject& recipient, const QJsonObject& sender) {
    printstub::WaybillData waybill{number, PartyOf(recipient), PartyOf(sender), {}};
    const printstub::Party& to = waybill.recipient;
    waybill.routing = {to.province + "集散中心", "571", to.district.empty() ? to.city : to.district,
                       "R" + number.substr(number.size() < 3 ? 0 : number.size() - 3)};
    std::string secret;
    for (char c : printstub::EncodePrintData(waybill)) {
        if (c == '/') secret += '\\';
        secret += c;
    }
    const std::string signature =
        QCryptographicHash::hash(QByteArray::fromStdString(secret), QCryptographicHash::Md5).toHex().toStdString();
    return JsonEscaped("{\"encryptedData\":" + Quoted(secret) + ",\"signature\":" + Quoted(signature) +
                       ",\"templateURL\":\"http:\\/\\/cloudprint.sandbox\\/template\\/standard\\/101\","
                       "\"ver\":\"waybill_print_secret_version_1\"}");
}

// One waybill-number request in any of the three key styles, to `service`.
Applied Apply(const std::string& json, const char* service) {
    Applied applied;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    if (!document.isObject()) return applied;
    const QJsonObject request = document.object();
    applied.courier = (request.contains("wp_code") ? request.value("wp_code") : Member(request, "cp_code", "cpCode"))
                          .toString()
                          .toStdString();
    applied.encrypt = Member(request, "need_encrypt", "needEncrypt").toBool();
    const QJsonObject address = request.value("sender").toObject().value("address").toObject();
    const QJsonArray dtos = Member(request, "trade_order_info_dtos", "tradeOrderInfoDtos").toArray();
    if (applied.courier.empty() || dtos.size() != 1 || address.isEmpty()) return applied;
    const QJsonObject dto = dtos.at(0).toObject();
    if (!Member(dto, "user_id", "userId").isDouble()) return applied;
    applied.objectId = Member(dto, "object_id", "objectId").toString().toStdString();
    applied.recipient = dto.value("recipient").toObject();
    applied.sender = request.value("sender").toObject();
    const QJsonObject recipient = applied.recipient.value("address").toObject();
    applied.province = recipient.value("province").toString().toStdString();
    applied.city = recipient.value("city").toString().toStdString();
    applied.district = recipient.value("district").toString().toStdString();
    const QJsonObject packageInfo = Member(dto, "package_info", "packageInfo").toObject();
    const QJsonArray orders =
        Member(Member(dto, "order_info", "orderInfo").toObject(), "trade_order_list", "tradeOrderList").toArray();
    PackageRequest package{.counted = !Member(packageInfo, "total_packages_count", "totalPackagesCount").isUndefined(),
                           .id = PackageIdText(packageInfo.value("id")),
                           .order = orders.isEmpty() ? applied.objectId : orders.at(0).toString().toStdString(),
                           .service = service,
                           .named = !orders.isEmpty()};
    package.parcel = ParcelPlace(package.id);
    if (package.counted && package.parcel == 0) return applied;
    // Behind an oaid the platform hands the waybill service the whole recipient, which the print
    // data then carries to the component.
    if (!applied.recipient.value("oaid").toString().isEmpty())
        if (const auto held = sandbox::HeldRecipient(package.order)) Reveal(applied.recipient, *held);

    std::lock_guard<std::mutex> lock(mutex);
    FillOnce();
    for (const sandbox::Courier& courier : sandbox::Subscriptions()) {
        if (courier.code != applied.courier) continue;
        for (size_t i = 0; i < courier.branches.size(); ++i) {
            const sandbox::Branch& b = courier.branches[i];
            if (address.value("province").toString().toStdString() != b.province ||
                address.value("city").toString().toStdString() != b.city ||
                address.value("district").toString().toStdString() != b.district ||
                address.value("detail").toString().toStdString() != b.detail)
                continue;
            applied.number = OwedNumber(courier.code, package);
            if (applied.number.empty()) {
                int& left = quantities[courier.code][i];
                if (left <= 0 || fault == Fault::RunOut) {
                    applied.outcome = Outcome::NotEnough;
                    return applied;
                }
                --left;
                applied.number = NewNumber(courier.code, package);
            }
            applied.outcome = Outcome::Numbered;
            printDataByNumber[applied.number] = EncryptedPrintDataOf(applied.number, applied.recipient, applied.sender);
            return applied;
        }
        applied.outcome = Outcome::NoBranch;
        return applied;
    }
    applied.outcome = Outcome::NotSubscribed;
    return applied;
}

std::string RefusalText(Outcome outcome) {
    switch (outcome) {
    case Outcome::BadRequest: return "参数错误：请求不是完整的面单申请";
    case Outcome::NotSubscribed: return "未订购该快递公司的电子面单服务";
    case Outcome::NoBranch: return "shipping address cannot match any service";
    case Outcome::NotEnough: return "waybill account not enough";
    case Outcome::Numbered: break;
    }
    return {};
}

// The print data of a number: encrypted for a print component, or the routing of a plain one.
std::string PrintData(const Applied& a) {
    if (a.encrypt) return EncryptedPrintDataOf(a.number, a.recipient, a.sender);
    return JsonEscaped(
        "{\"data\":{\"recipient\":{\"address\":{\"province\":" + Quoted(a.province) +
        "}},\"routingInfo\":{\"consolidation\":{\"code\":\"571\",\"name\":" + Quoted(a.province + "集散中心") +
        "},\"sortation\":{\"name\":" + Quoted(a.district.empty() ? a.city : a.district) + "},\"routeCode\":\"R" +
        a.number.substr(a.number.size() - 3) + "\"},\"waybillCode\":" + Quoted(a.number) + "}}");
}

Reply DeliveredJson(const std::string& body) { return Delivered(JsonReply(body)); }

}  // namespace

void StallPastReadTimeout() {
    std::unique_lock<std::mutex> lock(stallMutex);
    stallEnd.wait_for(lock, std::chrono::seconds(35), [] { return stopping; });
}

void EndStalls() {
    {
        std::lock_guard<std::mutex> lock(stallMutex);
        stopping = true;
    }
    stallEnd.notify_all();
}

bool SetFault(const std::string& name) {
    static const std::map<std::string, Fault> names = {
        {"none", Fault::None},         {"refuse", Fault::Refuse}, {"runout", Fault::RunOut},
        {"stall", Fault::Stall},       {"drop", Fault::Drop},     {"null", Fault::NullNumber},
        {"number", Fault::BareNumber}, {"html", Fault::Html},     {"huge", Fault::Huge}};
    const auto found = names.find(name);
    if (found == names.end()) return false;
    fault = found->second;
    return true;
}

std::optional<std::string> GiveBack(const std::string& number) {
    if (number.empty()) return "单号不能为空";
    if (number.rfind("LS", 0) == 0) return "快件已揽收，不能取消";
    std::lock_guard<std::mutex> lock(mutex);
    if (!givenBack.insert(number).second) return "该单号已取消，请勿重复操作";
    return std::nullopt;
}

bool WasGivenBack(const std::string& number) {
    std::lock_guard<std::mutex> lock(mutex);
    return givenBack.count(number) > 0;
}

std::vector<sandbox::Courier> Live(const std::string& code) {
    std::vector<sandbox::Courier> couriers = sandbox::Select(code);
    std::lock_guard<std::mutex> lock(mutex);
    FillOnce();
    for (sandbox::Courier& courier : couriers)
        for (size_t i = 0; i < courier.branches.size(); ++i)
            courier.branches[i].quantity = fault == Fault::RunOut ? 0 : quantities[courier.code][i];
    return couriers;
}

int ExpressAvailable() {
    std::lock_guard<std::mutex> lock(mutex);
    // The balance says what the numbers' refusals say.
    return fault == Fault::RunOut ? 0 : expressLeft;
}

namespace {

// The numbers the sandbox's orders hold from before the program folder was made, as their service
// issued them: each with its order's recipient (a Taobao order's unmasked) and its shop's sender.
const std::map<std::string, std::string>& SeededPrintData() {
    static const std::map<std::string, std::string> seeded = [] {
        std::map<std::string, std::string> data;
        const std::vector<qlksandbox::Region> regions = qlksandbox::ReadRegions(DataDir());
        for (const qlksandbox::ShopSender& shop : qlksandbox::ShopSenders()) {
            const QJsonObject sender{{"name", shop.name},
                                     {"mobile", shop.mobile},
                                     {"phone", shop.phone},
                                     {"address", QJsonObject{{"province", shop.province},
                                                             {"city", shop.city},
                                                             {"district", shop.district},
                                                             {"town", shop.town},
                                                             {"detail", shop.detail}}}};
            for (const qlksandbox::Row& row :
                 qlksandbox::ShopOrderLines(shop.user, regions, "2000-01-01 00:00:00", "")) {
                auto text = [&row](const char* column) {
                    const auto found = row.find(column);
                    return found == row.end() ? std::string() : found->second;
                };
                const std::string number = text("快递单号");
                if (number.empty() || text("orderno") != "1") continue;
                qlksandbox::Recipient held{text("姓名"), text("手机"), text("固话"), text("详细地址")};
                if (const auto unmasked = sandbox::HeldRecipient(text("tid"))) held = *unmasked;
                const QJsonObject recipient{{"name", QString::fromStdString(held.name)},
                                            {"mobile", QString::fromStdString(held.mobile)},
                                            {"phone", QString::fromStdString(held.phone)},
                                            {"address", QJsonObject{{"province", QString::fromStdString(text("省"))},
                                                                    {"city", QString::fromStdString(text("城市"))},
                                                                    {"district", QString::fromStdString(text("区"))},
                                                                    {"town", QString::fromStdString(text("town"))},
                                                                    {"detail", QString::fromStdString(held.detail)}}}};
                data.emplace(number, EncryptedPrintDataOf(number, recipient, sender));
            }
        }
        return data;
    }();
    return seeded;
}

}  // namespace

std::optional<std::string> IssuedPrintData(const std::string& number) {
    const std::map<std::string, std::string>& seeded = SeededPrintData();
    std::lock_guard<std::mutex> lock(mutex);
    if (givenBack.count(number) > 0) return std::nullopt;
    if (const auto found = printDataByNumber.find(number); found != printDataByNumber.end()) return found->second;
    if (const auto found = seeded.find(number); found != seeded.end()) return found->second;
    return std::nullopt;
}

std::string UpdatedPrintData(const std::string& number, const std::string& message) {
    const QJsonObject update = QJsonDocument::fromJson(QByteArray::fromStdString(FromBody(message))).object();
    return EncryptedPrintDataOf(number, update.value("recipient").toObject(), update.value("sender").toObject());
}

Reply ProxyNumber(const Request& request) {
    if (request.Field("sess") != sandbox::kTaobaoSession || fault == Fault::Refuse)
        return DeliveredJson(
            R"({"error_response":{"code":27,"msg":"Invalid session","sub_code":"invalid-sessionkey"}})");
    const Applied a = Apply(FromBody(ProxyArgument(request)), "proxy");
    if (a.outcome != Outcome::Numbered)
        return DeliveredJson(R"({"error_response":{"code":15,"msg":"Remote service error","sub_msg":)" +
                             Quoted(RefusalText(a.outcome)) + R"(,"request_id":"sandbox"}})");
    return DeliveredJson(
        R"({"cainiao_waybill_ii_get_response":{"modules":{"waybill_cloud_print_response":[{"object_id":)" +
        Quoted(a.objectId) + R"(,"print_data":")" + PrintData(a) + R"(","waybill_code":)" + Quoted(a.number) +
        R"(}]},"request_id":"sandbox"}})");
}

Reply LinkNumber(const std::string& message) {
    if (fault == Fault::Refuse)
        return DeliveredJson(R"({"success":"false","errorCode":"S21","errorMsg":"鉴权失败：物流商未授权"})");
    const Applied a = Apply(FromBody(message), "link");
    if (a.outcome != Outcome::Numbered)
        return DeliveredJson(R"({"success":"false","errorCode":"S12","errorMsg":)" + Quoted(RefusalText(a.outcome)) +
                             "}");
    return DeliveredJson(R"({"success":"true","waybillCloudPrintResponseList":[{"objectId":)" + Quoted(a.objectId) +
                         R"(,"printData":")" + PrintData(a) + R"(","waybillCode":)" + Quoted(a.number) + "}]}");
}

Reply PddNumber(const std::string& param) {
    if (fault == Fault::Refuse)
        return DeliveredJson(R"({"error_response":{"error_code":10019,"error_msg":"鉴权失败：access_token已过期"}})");
    const Applied a = Apply(param, "pdd");
    if (a.outcome != Outcome::Numbered)
        return DeliveredJson(R"({"error_response":{"error_code":50000,"error_msg":"业务错误","sub_msg":)" +
                             Quoted(RefusalText(a.outcome)) + R"(,"request_id":"sandbox"}})");
    return DeliveredJson(R"({"pdd_waybill_get_response":{"modules":[{"object_id":)" + Quoted(a.objectId) +
                         R"(,"print_data":")" + PrintData(a) + R"(","waybill_code":)" + Quoted(a.number) +
                         R"(}],"request_id":"sandbox"}})");
}

Reply ExpressNumber(const Config& config, const std::string& data) {
    auto failure = [&config](const char* code, const std::string& reason) {
        return Delivered(ExpressFailure(config, code, reason));
    };
    if (fault == Fault::Refuse) return failure("105", "鉴权失败：电子面单账号或密码错误");
    // The request writes its sender before its receiver, both with the same keys.
    const size_t receiverAt = data.find("'Receiver':");
    const std::string receiver = receiverAt == std::string::npos ? std::string() : data.substr(receiverAt);
    auto value = [](const std::string& text, const std::string& key) { return QuotedValue(text, key, '\''); };
    const std::string orderCode = value(data, "OrderCode");
    if (orderCode.empty() || value(receiver, "Name").empty()) return failure("101", "缺少必要参数");
    std::string number;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // An order code asked for again gets the number it was given, as the service does.
        std::string& owed = expressByOrderCode[orderCode];
        if (owed.empty()) {
            if (expressLeft <= 0 || fault == Fault::RunOut) return failure("106", "单号余额不足，请联系快递网点充值");
            --expressLeft;
            owed = TakeNumber(sandbox::kExpressCourier);
            issued.emplace_back(owed, orderCode);
        }
        number = owed;
    }
    return DeliveredJson(
        "{\"EBusinessID\":" + Quoted(config.Key("ExpressDataMerchantId")) + ",\"Order\":{\"OrderCode\":" +
        Quoted(orderCode) + ",\"ShipperCode\":\"ZTO\",\"LogisticCode\":" + Quoted(number) +
        ",\"MarkDestination\":\"310-A05\",\"PackageName\":" + Quoted(value(receiver, "ProvinceName") + "中转部") +
        ",\"PackageCode\":\"571\"},\"Success\":true,\"ResultCode\":\"100\",\"Reason\":\"成功\"}");
}

void AddControlEndpoint(EndpointTable& table) {
    table.Add("", "/devserver/waybill", [](const Request& request) {
        const std::string wanted = request.Field("fault");
        if (!wanted.empty() && !SetFault(wanted))
            return Reply{.status = 400, .body = "unknown fault", .contentType = "text/plain"};
        if (const std::string quantity = request.Field("quantity"); !quantity.empty()) {
            int n = -1;
            const auto [end, error] = std::from_chars(quantity.data(), quantity.data() + quantity.size(), n);
            if (error != std::errc() || end != quantity.data() + quantity.size() || n < 0)
                return Reply{.status = 400, .body = "bad quantity", .contentType = "text/plain"};
            std::lock_guard<std::mutex> lock(mutex);
            FillOnce();
            // Branches the sandbox stocks; the empty ones stay empty.
            for (const sandbox::Courier& courier : sandbox::Subscriptions())
                for (size_t i = 0; i < courier.branches.size(); ++i)
                    if (courier.branches[i].quantity > 0) quantities[courier.code][i] = n;
            expressLeft = n;
        }
        if (request.Field("forget") == "1") {
            std::lock_guard<std::mutex> lock(mutex);
            parcelsByOrder.clear();
            singleByPackage.clear();
            expressByOrderCode.clear();
            issued.clear();
            printDataByNumber.clear();
        }
        return Reply{.body = "ok", .contentType = "text/plain"};
    });
    // Every number handed out since the start (or the last "forget"), one per line with its order.
    table.Add("GET", "/devserver/waybill/issued", [](const Request&) {
        std::string lines;
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [number, order] : issued) lines += number + "\t" + order + "\n";
        return Reply{.body = lines, .contentType = "text/plain; charset=utf-8"};
    });
}

}  // namespace devserver::numbers
