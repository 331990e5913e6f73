#include "Sandbox.h"

#include <iconv.h>

#include <ctime>
#include <fstream>
#include <vector>

#include "SandboxAccounts.h"
#include "SandboxOrders.h"
#include "Install.h"
#include "Sqlite.h"

namespace fs = std::filesystem;

namespace qlkup {

namespace {

using qlksandbox::kPddToken;
using qlksandbox::kTaobaoSession;

std::vector<qlksandbox::Region> ReadRegions(const fs::path& dataDir) {
    std::vector<qlksandbox::Region> regions = qlksandbox::ReadRegions(dataDir);
    if (regions.empty()) throw InstallError("region table missing or empty: " + (dataDir / "code.tsv").string());
    return regions;
}

// The stand-in server's web address from deploy.ini beside the program; its "pic/" hosts the goods' pictures.
std::string PictureBase(const fs::path& programDir) {
    std::ifstream in(programDir / "deploy.ini");
    std::string line, section, website = "http://localhost:18080/";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind('[', 0) == 0)
            section = line;
        else if (section == "[service]" && line.rfind("website=", 0) == 0)
            website = line.substr(8);
    }
    if (website.empty() || website.back() != '/') website += '/';
    return website + "pic/";
}

std::string ServerNow() {
    const std::time_t now = std::time(nullptr) + 8 * 3600;
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// The Taobao shops carry their refresh tokens; the second one was authorised long enough ago that
// its first download renews its token. 淘系店铺 stands for both Taobao shops. Each row is its own
// main account, as activation leaves the first shop of its kind (密码 "1", cp set, shopid its own name).
void SeedShops(Database& db, const std::string& now, bool withoutTaobao) {
    const std::vector<qlksandbox::Shop>& shops = qlksandbox::Shops();
    std::vector<std::vector<std::string>> rows = {
        {shops[0].user, "1", shops[0].type, "淘宝", "1", kTaobaoSession, qlksandbox::kTaobaoRefresh, now, now, "1",
         qlksandbox::kTaobaoSellerId},
        {shops[1].user, "1", shops[1].type, "拼多多", "2", kPddToken, "", "", now, "2", qlksandbox::kPddMallId},
        {shops[2].user, "1", shops[2].type, "淘宝", "3", qlksandbox::kTaobaoSecondSession,
         qlksandbox::kTaobaoSecondRefresh, "2023-01-01 00:00:00", now, "1", qlksandbox::kTaobaoSecondSellerId},
        {"淘系店铺", "1", "TB", "全部", "0", "", "", "", now, "1", ""}};
    if (withoutTaobao) std::erase_if(rows, [](const std::vector<std::string>& row) { return row[2] == "TB"; });
    db.ExecEach(
        "INSERT INTO tuser (用户名, 密码, cp, shopid, type, lb, sort, shop, sess, resess, retime, firsttime, lasttime, "
        "down, ver, seller_id) VALUES (?1, ?2, 1, ?1, ?3, ?4, ?5, ?1, ?6, ?7, ?8, ?9, ?9, '0', ?10, ?11)",
        rows);
}

// Each platform shop holds the sender its authorisation writes, so labels print it from the start:
// the address both as the platform gives it and as the sender's parts, the whole address without
// the street, and the phones together. What a platform does not name stays empty. 淘系店铺 holds
// the first Taobao shop's sender, as the second shop's authorisation copies it there. The local
// account holds the sender its panel saves, so its first labels print one as well.
void SeedSenders(Database& db) {
    std::vector<std::vector<std::string>> rows;
    for (const qlksandbox::ShopSender& s : qlksandbox::ShopSenders())
        rows.push_back(
            {s.user, s.name, s.mobile, s.phone, s.company, s.zip, s.province, s.city, s.district, s.town, s.detail});
    db.ExecEach(
        "UPDATE tuser SET 姓名=?2, 手机=?3, 固话=?4, 电话=?3||' '||?4, 单位名称=nullif(?5,''), 邮编=nullif(?6,''), "
        "省=?7, 城市=?8, 区县=?9, 街道=nullif(?10,''), 详址=?11, 地址=?7||?8||?9||?11, prov=?7, city=?8, area=?9, "
        "town=nullif(?10,''), address=?11 WHERE 用户名=?1",
        rows);
    db.ExecEach(
        "UPDATE tuser SET (姓名, 固话, 手机, prov, city, area, town, address, 单位名称, 邮编) = "
        "(SELECT 姓名, 固话, 手机, prov, city, area, town, address, 单位名称, 邮编 FROM tuser WHERE 用户名=?1) "
        "WHERE 用户名='淘系店铺' AND EXISTS (SELECT 1 FROM tuser WHERE 用户名=?1)",
        {{qlksandbox::Shops()[0].user}});
    const qlksandbox::ShopSender& local = qlksandbox::LocalSender();
    db.ExecEach(
        "UPDATE tuser SET 姓名=?2, 手机=?3, 固话=?4, 电话=?4||' '||?3, 单位名称=?5, 邮编=?6, prov=?7, city=?8, "
        "area=?9, town=?10, address=?11, 地址=?7||?8||?9||?10||?11 WHERE 用户名=?1",
        {{local.user, local.name, local.mobile, local.phone, local.company, local.zip, local.province, local.city,
          local.district, local.town, local.detail}});
}

// The local account holds the Cainiao waybill account of a seller without a Taobao shop, as its
// activation leaves it (its own main account); the template rows get the waybill interface of
// their tab, the direct courier's with its account.
void SeedWaybillAccounts(Database& db) {
    db.ExecEach(
        "UPDATE tuser SET type='OTHERS', lb='线下', 密码='1', cp=1, shopid='admin', sesst=?1, seller_id=?2 "
        "WHERE 用户名='admin'",
        {{qlksandbox::kCainiaoProvider, qlksandbox::kCainiaoSellerId}});
    std::vector<std::vector<std::string>> interfaces;
    for (const qlksandbox::TemplateTab& tab : qlksandbox::TemplateTabs())
        if (tab.numbo) interfaces.push_back({tab.numbo, tab.id});
    db.ExecEach("UPDATE report SET numbo=?1 WHERE id=?2", interfaces);
    db.ExecEach("UPDATE report SET typtext1=?1, typtext2=?2, typtext3=?3 WHERE numbo='KT' AND code=?4",
                {{qlksandbox::kExpressCustomer, qlksandbox::kExpressPassword, qlksandbox::kExpressStation,
                  qlksandbox::kExpressCourier}});
}

std::string ToGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw InstallError("no GBK conversion on this system");
    std::string out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* at = out.data();
    const size_t rc = iconv(cd, &in, &inLeft, &at, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) throw InstallError("template name not convertible to GBK: " + utf8);
    out.resize(out.size() - outLeft);
    return out;
}

// The order page's template strip and the shop the program starts on, in the settings file the
// program reads at start (GBK, CR LF): a platform shop, whose 下载 shows at once, where the local
// shop would hide it. A settings file already there is the user's and stays as it is.
void WriteSettings(const fs::path& programDir, const std::string& startShop) {
    const fs::path settings = programDir / "daviz.dba";
    if (fs::exists(settings)) return;
    const std::vector<qlksandbox::TemplateTab>& tabs = qlksandbox::TemplateTabs();
    std::string text = "[sec]\r\n";
    for (size_t i = 0; i < tabs.size(); ++i) text += "item" + std::to_string(i) + "=" + tabs[i].name + "\r\n";
    text += "count=" + std::to_string(tabs.size()) + "\r\n";
    text += "[secna]\r\nlcomi=" + startShop + "\r\n";
    const fs::path temporary = settings.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ToGbk(text);
        if (!out.flush()) throw InstallError("cannot write " + temporary.string());
    }
    fs::rename(temporary, settings);
}

void SeedOrders(Database& db, const std::vector<qlksandbox::Row>& rows) {
    for (const qlksandbox::Row& row : rows) {
        std::string names, marks;
        std::vector<std::string> values;
        for (const auto& [column, value] : row) {
            names += (names.empty() ? "" : ",") + QuoteName(column);
            marks += marks.empty() ? "?" : ",?";
            values.push_back(value);
        }
        db.ExecEach("INSERT INTO shou (" + names + ") VALUES (" + marks + ")", {values});
    }
}

}  // namespace

bool SeedSandbox(const fs::path& programDir, const fs::path& dataDir, const std::string& now, bool withoutTaobao) {
    Database db(programDir / "order.dba");
    if (db.Scalar("SELECT count(*) FROM tuser WHERE 用户名<>'admin'") != "0") return false;
    const std::string time = now.empty() ? ServerNow() : now;
    std::vector<qlksandbox::Row> rows = qlksandbox::OrderLines(ReadRegions(dataDir), time, PictureBase(programDir));
    if (withoutTaobao)
        std::erase_if(rows, [](const qlksandbox::Row& row) {
            const auto channel = row.find("channel");
            return channel != row.end() && channel->second == "TB";
        });
    db.InTransaction([&] {
        SeedShops(db, time, withoutTaobao);
        SeedSenders(db);
        SeedWaybillAccounts(db);
        SeedOrders(db, rows);
    });
    WriteSettings(programDir, qlksandbox::Shops()[withoutTaobao ? 1 : 0].user);
    return true;
}

}  // namespace qlkup
