#pragma once
// The print command of one order: its head, one document, and per parcel a waybill item (the
// encrypted print data with the sender, or the waybill in clear) and a custom-area item. Compact
// JSON in UTF-8, keys in the components' order; values are not escaped as JSON generally is: a
// user's double quote is dropped or becomes ”, backslashes are doubled where the components
// expect it.
#include <string>
#include <string_view>
#include <vector>

#include "printing/domain/PrintRules.h"

class DeploySettings;

namespace qlk::printing {

// Every double quote removed.
std::string QuoteFree(std::string_view value);
// Every double quote as ”. Values the command carries as they are stored take it too, so no
// stored text can end a string early.
std::string QuoteSafe(std::string_view value);
std::string DoubledBackslashes(std::string_view text);

// The order row's columns the items read.
struct OrderContent {
    std::string province, city, district, detail;  // 省, 城市, 区, 详细地址
    std::string mobile, name, phone;               // 手机, 姓名, 固话
    std::string consolidationName, consolidationCode, sortation, routeCode;
    std::string codAmount;            // 代收金额
    std::string sendName, sendPhone;  // sendname, sendphone
    std::string contents;             // 内件信息
    std::string buyerMessage, sellerNote, serial, buyerNick, orderNo;
};

// The waybill account's row (tuser).
struct AccountContent {
    std::string area, prov, town, city, address;         // the single-parcel sender address
    std::string cityName, county, provinceName, street;  // 城市, 区县, 省, 街道
    std::string mobile, name, phone, custom1;            // 手机, 姓名, 固话, 自定义1
};

// The shop list's current row.
struct ShopContent {
    std::string user;  // 用户名
    std::string name, mobile, phone, company;
};

// The lines of the standard custom area the settings page chooses.
struct CustomAreaOptions {
    bool buyerMessage = false, sellerNote = false, serial = false, buyerId = false, orderNo = false;
};

// Where the templates live (deploy.ini [printtemplates]): hosts as host[:port], paths from "/".
struct TemplatePlaces {
    std::string cloudprintHost, pddFileHost, pddImageHost;
    std::string customAreaStandard, customAreaOnePart, customAreaDefaultCmid;
    std::string pddCustomAreaPath, pddCustomAreaOnePartPath;
};
TemplatePlaces TemplatePlacesOf(const DeploySettings& deploy);

struct ContentSources {
    OrderContent order;
    AccountContent account;
    ShopContent shop;
    bool senderPerShop = false;  // 不同店铺分别打印寄件人信息
    CustomAreaOptions options;
    ExpressTemplate expressTemplate;
    int providerMode = 0;
    TemplatePlaces places;
};

enum class CustomAreaKind { UserData = 0, SnFields = 1 };

// The custom area's "data" member without the object's closing brace.
std::string CustomAreaData(CustomAreaKind kind, const ContentSources& s);

// {"encryptedData... with the sender the program adds.
std::string EncryptedWaybillItem(const std::string& printData, const ContentSources& s);
// The waybill `number` in clear; a multi-parcel item doubles its own backslashes.
std::string PlainWaybillItem(const std::string& number, bool multiParcel, const ContentSources& s);
std::string CustomAreaItem(bool plainWaybill, bool multiParcel, const ContentSources& s);

struct PrintTaskHead {
    std::string taskId;
    bool preview = false;
    std::string printer;
};

// The command around one document of `items` (content items, in order).
std::string PrintCommand(const PrintTaskHead& head, const std::string& documentId,
                         const std::vector<std::string>& items);

// The first number of a parcel list (single blanks between numbers).
std::string FirstParcelNumber(const std::string& parcelList);

}  // namespace qlk::printing
