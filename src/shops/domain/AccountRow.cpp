#include "shops/domain/AccountRow.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "core/domain/Settings.h"
#include "platform/data/ADO.h"
#include "platform/text/Gbk.h"
#include "shops/domain/ShopTable.h"

namespace qlk::shops {

std::optional<std::string> ScanValue(const std::string& reply, std::string_view key, std::size_t skip,
                                     std::string_view terminators) {
    const std::size_t at = reply.find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + skip;
    if (start > reply.size()) return std::string();
    const std::size_t end = reply.find_first_of(terminators, start);
    if (end == std::string::npos) return std::string();
    return reply.substr(start, end - start);
}

std::vector<bool> WriteReplyFields(TDataSet& row, const std::string& reply, const std::vector<ReplyField>& fields) {
    std::vector<bool> found;
    for (const ReplyField& field : fields) {
        const std::optional<std::string> value = ScanValue(reply, field.key, field.skip, field.terminators);
        found.push_back(value.has_value());
        if (!value) {
            if (field.absent == Absent::Empty) SetColumn(row, field.column, "");
        } else if (!field.onlyIntoEmpty || FieldText(row, field.column).empty()) {
            SetColumn(row, field.column, *value);
        }
    }
    return found;
}

void SetColumn(TDataSet& row, const char* column, const std::string& value) {
    // An empty value leaves a null column null.
    if (FieldText(row, column) != value) row.FieldByName(column)->SetAsString(value);
}

void MarkMainAccount(TDataSet& row, const std::string& shopId) {
    SetColumn(row, "密码", "1");
    row.FieldByName("cp")->SetAsBoolean(true);
    SetColumn(row, "shopid", shopId);
}

void StartWatermarks(TDataSet& row, const std::string& now) {
    for (const char* column : {"firsttime", "lasttime"})
        if (FieldText(row, column).empty()) SetColumn(row, column, now);
}

void MirrorPlatformAddress(TDataSet& row, bool withTown, bool onlyIntoEmpty) {
    const std::pair<const char*, const char*> parts[] = {
        {"prov", "省"}, {"city", "城市"}, {"area", "区县"}, {"town", "街道"}, {"address", "详址"}};
    for (const auto& [sender, platform] : parts) {
        if (!withTown && std::string_view(sender) == "town") continue;
        if (!onlyIntoEmpty || FieldText(row, sender).empty()) SetColumn(row, sender, FieldText(row, platform));
    }
}

std::string PlatformAddress(TDataSet& row) {
    return FieldText(row, "省") + FieldText(row, "城市") + FieldText(row, "区县") + FieldText(row, "详址");
}

std::string CombinedPhones(TDataSet& row) { return FieldText(row, "手机") + " " + FieldText(row, "固话"); }

bool SenderIncomplete(TDataSet& row) {
    return (FieldText(row, "固话").empty() && FieldText(row, "手机").empty()) || FieldText(row, "姓名").empty();
}

std::string AuthorisationTime(TDateTime now) {
    qlk::core::SetProgramDateFormats();
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", now);
}

void CollectCourierCodes(std::string reply, std::string_view key, std::size_t skip, std::vector<std::string>& codes) {
    for (std::size_t at; (at = reply.find(key)) != std::string::npos;) {
        reply.erase(0, std::min(reply.size(), at + skip));
        const std::size_t end = reply.find('"');
        const std::string code = end == std::string::npos ? std::string() : reply.substr(0, end);
        if (codes.empty() || code != codes.front()) codes.push_back(code);
    }
}

namespace {

// `text` without its first occurrence of `part` (case-sensitive); an empty part removes nothing.
std::string WithoutFirst(std::string text, const std::string& part) {
    if (part.empty()) return text;
    if (const size_t at = text.find(part); at != std::string::npos) text.erase(at, part.size());
    return text;
}

}  // namespace

bool TakeOverShownSender(TDataSet& shop, const ShownSender& shown) {
    bool written = false;
    if (FieldText(shop, "姓名").empty() && FieldText(shop, "固话").empty() && FieldText(shop, "手机").empty()) {
        shop.Edit();
        SetColumn(shop, "姓名", shown.name);
        SetColumn(shop, "固话", shown.phone);
        SetColumn(shop, "手机", shown.mobile);
        shop.Post();
        written = !(shown.name + shown.phone + shown.mobile).empty();
    }
    // Empty boxes have no address to give: a row of the older layout keeps its 地址 for conversion.
    const std::string whole = shown.prov + shown.city + shown.area + shown.town + shown.address;
    if (FieldText(shop, "address").empty() && !whole.empty()) {
        shop.Edit();
        SetColumn(shop, "地址", whole);
        SetColumn(shop, "prov", shown.prov);
        SetColumn(shop, "city", shown.city);
        SetColumn(shop, "area", shown.area);
        SetColumn(shop, "town", shown.town);
        SetColumn(shop, "address", shown.address);
        shop.Post();
        written = true;
    }
    return written;
}

void ConvertOldAddress(TDataSet& shop) {
    if (FieldText(shop, "prov").empty()) {
        shop.Edit();
        SetColumn(shop, "prov", FieldText(shop, "省"));
        SetColumn(shop, "city", FieldText(shop, "城市"));
        SetColumn(shop, "area", FieldText(shop, "区县"));
        SetColumn(shop, "town", FieldText(shop, "街道"));
        shop.Post();
    }
    shop.Edit();
    const std::string whole = FieldText(shop, "地址");
    const std::string city = FieldText(shop, "city");
    if (whole == FieldText(shop, "详址")) {
        SetColumn(shop, "address", whole);
    } else if (!city.empty() && whole.find(city) != std::string::npos) {
        std::string rest = whole;
        for (const char* part : {"city", "prov", "area", "town"}) {
            rest = WithoutFirst(rest, FieldText(shop, part));
            SetColumn(shop, "地址", rest);
        }
        SetColumn(shop, "address", rest);
    } else {
        SetColumn(shop, "address", whole);
    }
    SetColumn(shop, "地址",
              FieldText(shop, "prov") + FieldText(shop, "city") + FieldText(shop, "area") + FieldText(shop, "town") +
                  FieldText(shop, "address"));
    shop.Post();
}

namespace {

// Order of writing; 地址 and 电话 are made of the other parts.
const char* const kSenderColumns[] = {"姓名",    "单位名称", "prov", "city",   "area", "town",
                                      "address", "地址",     "固话", "邮编",   "签名", "网址",
                                      "自定义1", "自定义2",  "手机", "始发地", "电话", "备注"};

std::string Text(const SenderTexts& sender, const std::string& column) {
    const auto at = sender.find(column);
    return at == sender.end() ? std::string() : at->second;
}

// A row that is an account of its own; an empty or non-numeric 密码 is not.
bool OwnAccount(TDataSet& row) { return StrToIntDef(Trim(FieldText(row, "密码")), 0) == 1; }

// Moves to the first row that passes `fits`; without one the dataset stays where it was.
void MoveToFirst(TDataSet& rows, const std::function<bool(TDataSet&)>& fits) {
    const TBookmark here = rows.GetBookmark();
    for (rows.First(); !rows.Eof(); rows.Next())
        if (fits(rows)) return;
    rows.GotoBookmark(here);
}

}  // namespace

void WriteSender(TDataSet& row, const SenderTexts& sender, bool ownRow) {
    const std::string whole = Text(sender, "prov") + Text(sender, "city") + Text(sender, "area") +
                              Text(sender, "town") + Text(sender, "address");
    const std::string phones = Trim(Text(sender, "固话") + " " + Text(sender, "手机"));
    row.Edit();
    for (const char* column : kSenderColumns) {
        const std::string name = column;
        if (!ownRow && (name == "签名" || name == "始发地")) continue;
        SetColumn(row, column, name == "地址" ? whole : name == "电话" ? phones : Text(sender, name));
    }
    row.Post();
}

bool MoveToRelatedRow(TDataSet& shops, bool senderPerShop, TADOConnection& orders, TDataSet& accounts) {
    const std::string lb = FieldText(shops, "lb");
    const std::string type = FieldText(shops, "type");
    const bool own = OwnAccount(shops);
    if (lb == "全部" || (!own && !senderPerShop)) {
        // The shop prints the sender of the account it uses.
        const std::string shopId = FieldText(shops, "shopid");
        if (!shopId.empty())
            shops.Locate("用户名", Variant(shopId));
        else
            MoveToFirst(shops, [&](TDataSet& r) {
                return r.FieldByName("cp")->AsBoolean() && (type == "OTHERS" || FieldText(r, "type") == type);
            });
        return true;
    }
    if (own) {
        // An account of several shops keeps the row of all shops of its kind up to date.
        if (ShopsOfType(orders, FieldText(accounts, "type")) > 1)
            MoveToFirst(shops,
                        [&](TDataSet& r) { return FieldText(r, "lb") == "全部" && FieldText(r, "type") == type; });
        return true;
    }
    return false;
}

void EditOrAppend(TADOTable& accounts, const std::string& name) {
    if (accounts.Locate("用户名", Variant(name)))
        accounts.Edit();
    else
        accounts.Append();
}

namespace {

const std::vector<ReplyField>& TaobaoSenderFields() {
    static const std::vector<ReplyField> fields = {
        {"\"addr\"", 8, "详址"},
        {"city", 7, "城市"},
        {"contact_name", 15, "姓名", Absent::Keep, true},
        {"country", 10, "区县", Absent::Empty},
        {"mobile_phone", 15, "手机", Absent::Keep, true},
        {"\"phone\"", 9, "固话", Absent::Keep, true},
        {"province", 11, "省"},
        {"seller_company", 17, "单位名称", Absent::Keep, true},
        {"zip_code", 11, "邮编", Absent::Keep, true},
        {"town", 7, "街道", Absent::Empty},
    };
    return fields;
}

// The sender the maker's server keeps for the shop, in single quotes; it wins over the platform's.
const std::vector<ReplyField>& StoredSenderFields() {
    static const std::vector<ReplyField> fields = {
        {"'name'", 8, "姓名", Absent::Keep, false, "'"},     {"'unit'", 8, "单位名称", Absent::Keep, false, "'"},
        {"'addr'", 8, "地址", Absent::Keep, false, "'"},     {"'phon'", 8, "固话", Absent::Keep, false, "'"},
        {"'zip'", 7, "邮编", Absent::Keep, false, "'"},      {"'sign'", 8, "签名", Absent::Keep, false, "'"},
        {"'url'", 7, "网址", Absent::Keep, false, "'"},      {"'cust1'", 9, "自定义1", Absent::Keep, false, "'"},
        {"'cust2'", 9, "自定义2", Absent::Keep, false, "'"}, {"'mob'", 7, "手机", Absent::Keep, false, "'"},
        {"'star'", 8, "始发地", Absent::Keep, false, "'"},   {"'mp'", 6, "电话", Absent::Keep, false, "'"},
        {"'mem'", 7, "备注", Absent::Keep, false, "'"},
    };
    return fields;
}

// The sender columns the row of all Taobao shops takes over from the account serving them.
const char* const kAllShopsSender[] = {"姓名", "单位名称", "address", "prov", "city",    "area",    "town",
                                       "固话", "手机",     "邮编",    "网址", "自定义1", "自定义2", "备注"};

}  // namespace

std::string TaobaoNick(const std::string& reply) { return ScanValue(reply, "\"nick\"", 8).value_or(""); }

void WriteTaobaoShop(TDataSet& shop, const Grant& grant, int taobaoRows) {
    const std::string nick = TaobaoNick(grant.reply);
    // The numeric id may be the last member of its object.
    WriteReplyFields(shop, grant.reply, {{"\"user_id\"", 10, "seller_id", Absent::Keep, false, ",}"}});
    SetColumn(shop, "sess", grant.accessToken);
    SetColumn(shop, "resess", grant.refreshToken);
    SetColumn(shop, "retime", grant.now);
    SetColumn(shop, "用户名", nick);
    shop.FieldByName("sort")->SetAsInteger(taobaoRows + 1);
    if (grant.courierChoiceShown || shop.RecordCount() < 2) MarkMainAccount(shop, nick);
    SetColumn(shop, "type", "TB");
    SetColumn(shop, "lb", ScanValue(grant.reply, "\"type\"", 8) == "B" ? "天猫" : "淘宝");

    WriteReplyFields(shop, grant.reply, TaobaoSenderFields());
    SetColumn(shop, "地址", PlatformAddress(shop));
    MirrorPlatformAddress(shop, true, true);
    SetColumn(shop, "电话", CombinedPhones(shop));

    if (grant.reply.find("'name'") != std::string::npos) {
        WriteReplyFields(shop, grant.reply, StoredSenderFields());
        for (const ReplyField& field : StoredSenderFields())
            if (FieldText(shop, field.column) == "null") SetColumn(shop, field.column, "");
    }

    shop.FieldByName("ver")->SetAsInteger(1);
    StartWatermarks(shop, grant.now);
}

void AddAllTaobaoShopsRow(TADOConnection& orders, TADOTable& accounts, int taobaoRowsBefore) {
    if (taobaoRowsBefore < 1 || ShopsNamed(orders, "淘系店铺") != 0) return;
    PlaceUnsortedShopsFirst(orders);
    const int shopRow = accounts.RecNo();
    if (!accounts.Locate("cp;type", std::vector<Variant>{true, "TB"})) accounts.Locate("cp", Variant(true));
    std::vector<std::string> sender;
    for (const char* column : kAllShopsSender) sender.push_back(FieldText(accounts, column));
    // Appended, as a new row lands at the end of the table: the shop's row number stays its own.
    accounts.Append();
    for (std::size_t i = 0; i < sender.size(); ++i) SetColumn(accounts, kAllShopsSender[i], sender[i]);
    SetColumn(accounts, "用户名", "淘系店铺");
    SetColumn(accounts, "type", "TB");
    SetColumn(accounts, "lb", "全部");
    accounts.FieldByName("sort")->SetAsInteger(-1);
    accounts.Post();
    accounts.SetRecNo(shopRow);
}

void WriteCainiaoAccount(TDataSet& account, const std::string& reply, const std::string& accessCode) {
    MarkMainAccount(account, "admin");
    WriteReplyFields(account, reply,
                     {{"detail", 9, "详址"},
                      {"district", 11, "区县", Absent::Empty},
                      {"city", 7, "城市", Absent::Empty},
                      {"town", 7, "街道", Absent::Empty},
                      {"cpCode", 9, "快递"},
                      {"province", 11, "省"}});
    SetColumn(account, "地址", PlatformAddress(account));
    MirrorPlatformAddress(account, true);
    SetColumn(account, "sesst", accessCode);
    if (FieldText(account, "type").empty()) {
        SetColumn(account, "type", "OTHERS");
        SetColumn(account, "lb", "线下");
    }
    if (FieldText(account, "seller_id").empty()) SetColumn(account, "seller_id", "12");
}

std::string MallIdFromOwner(const std::string& owner) {
    const int length = static_cast<int>(qlk::text::ByteLength(owner));
    const int kept = length - (length > 13 ? 5 : 7);
    return kept > 0 ? qlk::text::SubBytes(owner, 4, kept) : std::string();
}

void WritePddShop(TDataSet& shop, const Grant& grant, const std::string& owner) {
    // The id may be the last member of its object.
    const bool mallId =
        WriteReplyFields(shop, grant.reply, {{"\"mall_id\"", 10, "seller_id", Absent::Keep, false, ",}"}})[0];
    if (!mallId) SetColumn(shop, "seller_id", MallIdFromOwner(owner));
    SetColumn(shop, "sess", grant.accessToken);
    SetColumn(shop, "resess", grant.refreshToken);
    SetColumn(shop, "retime", grant.now);
    SetColumn(shop, "用户名", owner);
    if (grant.courierChoiceShown || shop.RecordCount() < 3) MarkMainAccount(shop, owner);
    SetColumn(shop, "type", "PIN_DUO_DUO");
    StartWatermarks(shop, grant.now);
    SetColumn(shop, "lb", "拼多多");

    const bool province = WriteReplyFields(shop, grant.reply,
                                           {{"\"refund_address\"", 18, "详址"},
                                            {"city_name", 12, "城市"},
                                            {"refund_name", 14, "姓名"},
                                            {"district_name", 16, "区县", Absent::Empty},
                                            {"refund_phone", 15, "手机"},
                                            {"refund_tel", 13, "固话"},
                                            {"province_name", 16, "省"}})
                              .back();
    if (province) {
        MirrorPlatformAddress(shop, false);
        SetColumn(shop, "电话", CombinedPhones(shop));
        SetColumn(shop, "地址", PlatformAddress(shop));
    }
    shop.FieldByName("ver")->SetAsInteger(2);
}

void WritePddWaybillAccount(TDataSet& account, const Grant& grant, const std::string& owner) {
    const std::size_t underscore = owner.find('_');
    SetColumn(account, "seller_id", underscore == std::string::npos ? std::string() : owner.substr(0, underscore));
    SetColumn(account, "sess", grant.accessToken);
    SetColumn(account, "resess", grant.refreshToken);
    if (account.RecordCount() == 1) MarkMainAccount(account, "admin");
    SetColumn(account, "type", "OTHERS");

    const bool province = WriteReplyFields(account, grant.reply,
                                           {{"\"detail\"", 10, "详址"},
                                            {"\"city\"", 8, "城市"},
                                            {"\"district\"", 12, "区县"},
                                            {"\"province\"", 12, "省"}})
                              .back();
    if (province) {
        MirrorPlatformAddress(account, false);
        SetColumn(account, "地址", PlatformAddress(account));
    }
}

}  // namespace qlk::shops
