#include "Sandbox.h"

#include <ctime>
#include <fstream>
#include <vector>

#include "SandboxOrders.h"
#include "Install.h"
#include "Sqlite.h"

namespace fs = std::filesystem;

namespace qlkup {

namespace {

// Pinned to the stand-in server's sandbox accounts.
const char* const kTaobaoSession = "sandbox-taobao-session";
const char* const kPddToken = "sandbox-pdd-token";

std::vector<qlksandbox::Region> ReadRegions(const fs::path& dataDir) {
    std::ifstream in(dataDir / "code.tsv", std::ios::binary);
    std::vector<qlksandbox::Region> regions;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        if (cells.size() >= 3 && !cells[0].empty()) regions.push_back({cells[0], cells[1], cells[2]});
    }
    if (regions.empty()) throw InstallError("region table missing or empty: " + (dataDir / "code.tsv").string());
    return regions;
}

// The stand-in server's web address from deploy.ini beside the program; its "pic/" hosts the goods' pictures.
std::string PictureBase(const fs::path& programDir) {
    std::ifstream in(programDir / "deploy.ini");
    std::string line, section, website = "http://localhost:18080/";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind('[', 0) == 0) section = line;
        else if (section == "[service]" && line.rfind("website=", 0) == 0) website = line.substr(8);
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

void SeedShops(Database& db, const std::string& now) {
    const std::vector<qlksandbox::Shop>& shops = qlksandbox::Shops();
    db.ExecEach("INSERT INTO tuser (用户名, 密码, type, lb, sort, shop, sess, firsttime, lasttime, down, ver) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?1, ?6, ?7, ?7, '0', ?8)",
                {{shops[0].user, "1", shops[0].type, "淘宝", "1", kTaobaoSession, now, "1"},
                 {shops[1].user, "1", shops[1].type, "拼多多", "2", kPddToken, now, "2"}});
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

bool SeedSandbox(const fs::path& programDir, const fs::path& dataDir, const std::string& now) {
    Database db(programDir / "order.dba");
    if (db.Scalar("SELECT count(*) FROM tuser WHERE 用户名<>'admin'") != "0") return false;
    const std::string time = now.empty() ? ServerNow() : now;
    const std::vector<qlksandbox::Row> rows = qlksandbox::OrderLines(ReadRegions(dataDir), time, PictureBase(programDir));
    db.InTransaction([&] {
        // Later parts of the sandbox (waybill accounts, templates) join here.
        SeedShops(db, time);
        SeedOrders(db, rows);
    });
    return true;
}

}  // namespace qlkup
