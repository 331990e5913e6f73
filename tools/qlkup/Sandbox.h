#pragma once
// `qlkup sandbox DIR`: fills a freshly installed program folder with sandbox shops and orders, so
// a first start shows a list to work with. Development only: the program itself never seeds.
#include <filesystem>
#include <string>

namespace qlkup {

// Adds the sandbox shops, their waybill accounts and a few hundred orders to DIR's order.dba in
// one transaction, and the template tabs of each waybill provider to a new settings file. Does
// nothing and returns false when the shop table already holds more than the local shop. `now`
// ("yyyy-MM-dd HH:mm:ss", server time) defaults to the clock's time in the server's zone.
// `withoutTaobao` leaves the Taobao shops and their orders out: the program then starts on the
// local shop, where 普通抓取 opens the web-page order reader on the stand-in's seller pages.
bool SeedSandbox(const std::filesystem::path& programDir, const std::filesystem::path& dataDir,
                 const std::string& now = {}, bool withoutTaobao = false);

}  // namespace qlkup
