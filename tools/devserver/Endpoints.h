#pragma once
// The endpoint table of devserver. Each area of the stand-in service adds its endpoints in its
// own file through an Add...Endpoints function, listed once in BuildEndpointTable.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/Deploy.h"

namespace devserver {

struct Config {
    std::string latestVersion = "770";
    // Reply of the update check: "0" means no update to install.
    std::string updateReply = "0";
    // Address the program reaches this server at, for replies that name an address.
    std::string origin = "http://127.0.0.1:18080";
    // [keys] of the deploy.ini beside devserver (or named by --deploy): the application keys
    // and secrets the program signs with. A key it lacks is taken from development.ini.
    DeploySettings keys;
    DeploySettings development;
    std::string Key(const std::string& name) const;
    // The development key that signs the update packages (PKCS #8 PEM); test data only.
    std::string signingKeyPem;
};

struct Request {
    std::string method;
    std::string path;
    std::string query;
    std::string body;    // exact bytes
    std::string cookie;  // the Cookie header
    // Pairs of a form body or query: "k=v" joined by "&", taken as they are (the program does
    // not percent-encode its values).
    std::string Field(const std::string& key) const;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=gbk";
    // Sent as the Location header (with a 3xx status).
    std::string location;
    // The connection closes after the headers, as a broken transfer.
    bool drop = false;
    // Sent as the Set-Cookie header.
    std::string setCookie;
};

using Handler = std::function<Reply(const Request&)>;

struct Endpoint {
    std::string method;  // "GET", "POST" or "" for both
    std::string path;    // a path ending in "*" serves every path that begins with the rest
    Handler handler;
};

class EndpointTable {
public:
    void Add(std::string method, std::string path, Handler handler);
    // The same handler below each of several base folders ("/qlkdata/", "/qlkdata/qk/").
    void AddBelow(const std::vector<std::string>& bases, const std::string& method, const std::string& name,
                  const Handler& handler);
    const Endpoint* Find(const std::string& method, const std::string& path) const;
    const std::vector<Endpoint>& All() const { return endpoints_; }

private:
    std::vector<Endpoint> endpoints_;
};

// A field's value with its "%xx" escapes decoded (the program escapes the bytes that would split
// a field: "&", "%" and "+").
std::string PercentDecoded(const std::string& text);

// `text` for an HTML page or attribute value: & < > " ' as entities.
std::string HtmlEscaped(const std::string& text);

// The argument of a maker-server proxy call: the program posts "sess=...&argu=" + the argument
// last and unencoded, so the argument is the whole rest of the body, "&" and all.
std::string ProxyArgument(const Request& request);

// The data folder beside the program (an installed folder), else the source tree's.
std::filesystem::path DataDir();

// ---- the replies' texts, written by hand as each service writes them

// "text" in double quotes, for a text that holds no quote or backslash.
std::string Quoted(const std::string& text);
// `text` with its quotes and backslashes escaped, for a JSON string.
std::string JsonEscaped(const std::string& text);
// The value of `"key":"value"` in a JSON text written with `quote`; empty when absent.
std::string QuotedValue(const std::string& text, const std::string& key, char quote = '"');
// The value of `key` among a form body's pairs; empty when absent.
std::string PairValue(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key);

// A page of the stand-in's own in UTF-8, headed by `title`.
Reply HtmlPage(const std::string& title, const std::string& body);
// A JSON reply in UTF-8, as the waybill services answer.
Reply JsonReply(std::string body);
// A reply of the maker's server: `utf8` sent in GBK.
Reply GbkReply(const std::string& utf8);
// The express-data service's failure reply.
Reply ExpressFailure(const Config& config, const std::string& code, const std::string& reason);

// Base folders of the maker's notice endpoints: the program sends them below "qlkdata/", or
// below "qlkdata/qk/" when it copies the data base over the notice base.
extern const std::vector<std::string> kNoticeBases;

void AddStartupEndpoints(EndpointTable& table, const Config& config);
void AddUpdateEndpoints(EndpointTable& table, const Config& config);
void AddAccountEndpoints(EndpointTable& table, const Config& config);
void AddWaybillEndpoints(EndpointTable& table, const Config& config);
void AddTemplateEndpoints(EndpointTable& table, const Config& config);
void AddGrantEndpoints(EndpointTable& table, const Config& config);
// dquery.jsp over the sandbox orders, and the goods pictures below "/pic/".
void AddOrderEndpoints(EndpointTable& table, const Config& config);
void AddGoodsEndpoints(EndpointTable& table, const Config& config);
void AddDetailEndpoints(EndpointTable& table, const Config& config);
void AddQrCodeEndpoints(EndpointTable& table, const Config& config);
// The express-data service's courier account application (request type 1107), its request
// data already checked for merchant and signature.
Reply ExpressAccountApplication(const Config& config, const std::string& requestData);
// The router's pdd.goods.list.get, answered from the request's pairs once the router has checked
// the signature and the token.
Reply PddGoodsList(const std::vector<std::pair<std::string, std::string>>& pairs);
void AddSellerEndpoints(EndpointTable& table, const Config& config);
// The router's pdd.refund.address.list.get of the sandbox shop, once the token is checked.
Reply PddRefundAddresses();

// The marketplace's messenger status service the order-detail window asks.
void AddMessengerEndpoints(EndpointTable& table, const Config& config);

// Commands on issued waybill numbers (WaybillCommands.cpp): their endpoints, and the link
// gateway's and the router's messages for them, answered once the service checked the request.
void AddWaybillCommandEndpoints(EndpointTable& table, const Config& config);
std::optional<Reply> LinkWaybillCommand(const std::string& messageType, const std::string& message);
std::optional<Reply> PddWaybillCommand(const std::string& method,
                                       const std::vector<std::pair<std::string, std::string>>& pairs);

// The order download of the sandbox Taobao shops (Downloads.cpp): order pages, a trade's memo and
// message, token renewal, and /devserver/download?fault=refuse|drop|stall|detail|expire|none.
void AddDownloadEndpoints(EndpointTable& table, const Config& config);
// The seller centre's login, list and detail pages the web-page order reader reads.
void AddSellerCentreEndpoints(EndpointTable& table, const Config& config);
// The router's order lists of the sandbox Pinduoduo shop and its receiver decryption, answered
// once the router checked the signature and the token; nothing for another method.
std::optional<Reply> PddOrderMethod(const Config& config, const std::string& method,
                                    const std::vector<std::pair<std::string, std::string>>& pairs);

// The orders of the sandbox Taobao shop whose token `session` is, each with whom it goes to (the
// same text for the orders of one buyer's address); nothing for another token.
std::optional<std::map<std::string, std::string>> TaobaoShopOrders(const Config& config, const std::string& session);
// Whom an order of the sandbox Pinduoduo shop goes to, in the same form; nothing for another number.
std::optional<std::string> PddOrderRecipient(const Config& config, const std::string& orderSn);

// Shipping (Shipping.cpp): the maker's ship endpoints, the router's pdd.logistics.online.send
// once the router checked the request, /devserver/ship?fault=none|refuse|stall|drop with
// orders=<order numbers to refuse>, and /devserver/ship/shipped: each shipped order and its number.
void AddShipEndpoints(EndpointTable& table, const Config& config);
std::optional<Reply> PddShipMethod(const Config& config, const std::string& method,
                                   const std::vector<std::pair<std::string, std::string>>& pairs);

EndpointTable BuildEndpointTable(const Config& config);

}  // namespace devserver
