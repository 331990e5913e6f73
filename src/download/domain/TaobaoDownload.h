#pragma once
// The Taobao/Tmall download: the current shop's orders, or those of every Taobao shop for the
// pseudo-shop 淘系店铺, from the maker's data service, page by page over the user's range or from
// the shop's watermark, with the access token renewed when it is old, and the merge run at the end.
#include <json/json.h>

#include <chrono>
#include <memory>
#include <string>

#include "download/domain/DownloadRun.h"
#include "download/domain/OrderRows.h"
#include "download/domain/TaobaoTrades.h"

namespace qlk::download {

class TaobaoDownload {
public:
    TaobaoDownload(DownloadSettings settings, DownloadHost& host, ServicePost post);
    // Runs to one of its ends; what it could not handle (the order file failing) raises.
    void Run();
    const DownloadRun& State() const { return run_; }

private:
    struct Shop {
        std::string user, type, sess, resess, retime, firsttime, lasttime;
        int down = 0;
    };
    enum class PageOutcome { Done, DetailFailed };

    std::vector<Shop> ShopsOfRun();
    // False when the run ended in the shop.
    bool ShopPass(Shop& shop);
    bool RenewToken(Shop& shop);
    bool Pages(const Shop& shop);
    // The request the paging is at.
    std::pair<std::string, std::string> NextRequest(const Shop& shop, bool& closedRequest);
    // The page's trades into the order file; DetailFailed after a seller memo or buyer message
    // could not be fetched, which ends the page there.
    PageOutcome ShowJsonDatatb(const Json::Value& root, const Shop& shop);
    void Trade(const Json::Value& trade, const TradeDetails& details);
    void Progress(const Shop& shop, bool now);
    std::string Now() const;

    DownloadSettings settings_;
    DownloadHost& host_;
    ServicePost post_;
    DownloadRun run_;
    std::unique_ptr<OrderStore> store_;
    std::string shopSess_;
    // The main window's download flags as the shop's pass reads and writes them.
    int fullDownloadStart_ = 1, fullDownload_ = 1;
    bool detailFailed_ = false;  // in the shop in hand
    std::string detailMessage_;  // shown again after the merge
    SkippedTrades skipped_;
    MappingSettings mapping_;
    std::chrono::steady_clock::time_point lastProgress_{};
};

}  // namespace qlk::download
