/*
 * Downloads Taobao trades shop by shop into the order file and keeps each shop's token and
 * watermark up to date. Run reads the shops and gives each one a ShopPass, which renews a token
 * that is due, chooses between a refresh and a full download, and fixes the time window before
 * Pages asks for anything. Pages takes each request from NextRequest and hands the parsed reply to
 * ShowJsonDatatb, which fetches memos and messages and lets Trade write the rows. The steps share
 * run_, mapping_, shopSess_ and store_, so a shop must be set up completely before its first
 * request.
 */
#include "download/domain/TaobaoDownload.h"

#include "download/domain/JsonText.h"
#include "download/domain/TaobaoReplies.h"
#include "platform/os/Log.h"

namespace qlk::download {

namespace {

constexpr const char* kRefused = "首次使用或使用期限已到，请在基础设置-店铺管理中获取授权！";
constexpr const char* kExpired = "使用期限已到，需在基础设置-多店铺管理中重新授权！";
constexpr const char* kSkippedTrade = "Taobao trade skipped";

// The limit counts bytes, not characters, and the dots come on top: a text of 200 bytes cut at 80
// gives 83.
std::string Beginning(const std::string& text, std::size_t bytes) {
    return text.size() <= bytes ? text : text.substr(0, bytes) + "...";
}

}  // namespace

TaobaoDownload::TaobaoDownload(DownloadSettings settings, DownloadHost& host, ServicePost post)
    : settings_(std::move(settings)), host_(host), post_(std::move(post)) {
    // Only the settings that hold for the whole run are set here; ShopPass fills the fields that
    // change with the shop.
    mapping_.status = settings_.status;
    mapping_.autoMerge = settings_.autoMerge;
}

// Time comes from the host's server clock, not the local one; WindowEnd and a renewed token's
// retime both use it.
std::string TaobaoDownload::Now() const { return DateTimeToText(UnixToDateTime(host_.ServerSeconds())); }

// For 全部 the run takes the shops of type TB; otherwise it takes the row of the chosen 用户名,
// whatever its type. A `down` that is not a number counts as 0, which makes ShopPass do a full
// download.
std::vector<TaobaoDownload::Shop> TaobaoDownload::ShopsOfRun() {
    const SqlFragment columns = "select 用户名,type,sess,resess,retime,firsttime,lasttime,down from tuser where ";
    const auto rows =
        store_->Select(settings_.shopLb == "全部" ? columns + "type='TB' and lb<>'全部'"
                                                  : columns + "用户名=" + SqlFragment::Value(settings_.shopUser));
    std::vector<Shop> shops;
    for (const auto& row : rows) {
        auto text = [&](const char* column) { return row.at(column).ToString(); };
        const Variant& down = row.at("down");
        shops.push_back({text("用户名"), text("type"), text("sess"), text("resess"), text("retime"), text("firsttime"),
                         text("lasttime"), down.IsNumber() ? static_cast<int>(down.ToInt64()) : 0});
    }
    return shops;
}

void TaobaoDownload::Run() {
    run_.RangeStart = settings_.rangeStart;
    run_.RangeEnd = settings_.rangeEnd;
    store_ = std::make_unique<OrderStore>(settings_.orderFile);
    const bool allShops = settings_.shopLb == "全部";
    std::vector<Shop> shops = ShopsOfRun();
    try {
        // A pass that returns false ends the whole run: the shops after it are not read, and the
        // reselection and closing merge below are skipped.
        for (Shop& shop : shops)
            if (!ShopPass(shop)) return;
    } catch (...) {
        store_->KeepWritten();
        throw;
    }
    host_.SelectShop(settings_.shopUser);
    // A run over a single shop has already started its merge at the end of ShopPass; only a run
    // over all shops merges here, once.
    if (!allShops) return;
    if (run_.WatermarkPending == 1) host_.WriteShop(settings_.shopUser, {{"down", 1}});
    host_.Query();
    host_.StartMerge(JoinedMessage(skipped_.Message(), detailMessage_));
}

bool TaobaoDownload::ShopPass(Shop& shop) {
    host_.SelectShop(shop.user);
    shopSess_ = shop.sess;
    mapping_.selector = shop.user;
    mapping_.lineContents = host_.LineContents(shop.type, shop.user, true);
    mapping_.orderContents = host_.OrderContents();
    mapping_.rowsOfOrder = [this](const std::string& tid) { return store_->RowsOfOrder(tid); };
    fullDownloadStart_ = host_.FullDownloadStart();
    // A refresh needs all three: an earlier completed download (down is 1), the first status
    // entry, and no pending request for a full download. Anything else reads the whole range.
    const bool refresh = shop.down == 1 && settings_.status.index == 0 && fullDownloadStart_ == 0;
    fullDownload_ = refresh ? 0 : 1;
    host_.SetFullDownload(fullDownload_);
    host_.SetDownloadButton(refresh, false);
    // Renewal has to come before the requests, because they send shopSess_, which RenewToken
    // replaces.
    if (TokenRenewalDue(shop.retime, UnixToDateTime(host_.ServerSeconds())) && !RenewToken(shop)) return false;

    run_.FirstTimeChanged = 0;
    run_.WatermarkPending = 0;
    if (settings_.status.Waiting()) {
        if (shop.firsttime != run_.RangeStart) run_.FirstTimeChanged = 1;
        if (WatermarkBefore(shop.lasttime, run_.RangeEnd)) {
            // A refresh continues from the watermark: with lasttime 10:00 and a range starting at
            // 00:00 it asks from 10:00, while a full download asks from 00:00.
            run_.WindowStart = refresh ? shop.lasttime : run_.RangeStart;
            run_.WatermarkPending = 1;
            // Fixed once before the first page, so every page of the refresh asks for the same
            // window and the watermark is derived from that same end.
            run_.WindowEnd = Now();
        } else if (refresh) {
            // The watermark already covers the range: nothing new can exist.
            host_.QueryAll();
            host_.HideProgress();
            return false;
        }
    }

    const StatusRequest status = RequestedStatus(Platform::Taobao, settings_.status);
    if (status.verdict != StatusVerdict::Download) {
        host_.ShowFinalProgress(kUnknownStatus);
        return false;
    }
    run_.StatusArg = status.status;
    run_.TypeArg = status.type;
    host_.ApplyListFilters(
        ComposeListFilters(Platform::Taobao, settings_.status, shop.user, run_.RangeStart, run_.RangeEnd));

    run_.DownloadPage = 1;
    run_.PagingPhase = 0;
    run_.DownloadCount = 0;
    run_.RetryCount = 0;
    // Reset for each shop, since it decides about that shop's watermark; detailMessage_ stays set
    // so that the closing merge message can still carry it.
    detailFailed_ = false;
    if (!Pages(shop)) return false;
    Progress(shop, true);

    if (run_.FirstTimeChanged == 1) host_.WriteShop(shop.user, {{"firsttime", run_.RangeStart}});
    // A shop whose pages stopped at an unread trade keeps its watermark, so the next refresh
    // reads those trades again.
    if (run_.WatermarkPending == 1 && !detailFailed_) {
        host_.WriteShop(shop.user, {{"lasttime", NextWatermark(Platform::Taobao, run_.WindowEnd)}, {"down", 1}});
        host_.SetDownloadButton(true, true);
    }
    if (settings_.shopLb != "全部") host_.StartMerge(JoinedMessage(skipped_.Message(), detailMessage_));
    return true;
}

// The new tokens must reach three places: the shop record of this run, the shop table, and
// shopSess_ for the requests that follow. On failure the stored tokens stay untouched and false
// ends the run.
bool TaobaoDownload::RenewToken(Shop& shop) {
    ServiceReply reply;
    try {
        reply = post_("token.jsp", "resess=" + shop.resess);
    } catch (const ERequestFailed& e) {
        qlk::os::LogSwallowed("token renewal of a Taobao shop", e);
        host_.ShowFinalProgress(kNetworkFailure);
        return false;
    }
    run_.ReplyText = reply.text;
    const std::optional<RenewedTokens> tokens = ReadRenewedTokens(reply.text);
    if (!tokens) {
        // Only the size of the refused reply is logged, not its text.
        qlk::os::Log("token renewal refused for a Taobao shop (" + std::to_string(reply.text.size()) + " bytes)");
        host_.ShowFinalProgress(shop.user + kExpired);
        host_.OpenShopManagement();
        return false;
    }
    shop.sess = tokens->access;
    shop.resess = tokens->refresh;
    host_.WriteShop(shop.user, {{"sess", shop.sess}, {"resess", shop.resess}, {"retime", Now()}});
    host_.SelectShop(shop.user);
    shopSess_ = shop.sess;
    return true;
}

// Chooses the endpoint and window, and moves PagingPhase on. Statuses other than waiting and full
// downloads page through orderth.jsp over the chosen range with the phase at 0; a refresh uses
// orderih.jsp over WindowStart to WindowEnd.
std::pair<std::string, std::string> TaobaoDownload::NextRequest(const Shop& shop, bool& closedRequest) {
    closedRequest = false;
    const std::string page = std::to_string(run_.DownloadPage);
    auto body = [&](const std::string& status, const std::string& start, const std::string& end,
                    const std::string& pageText) {
        return OrderRequestBody(shopSess_, run_.TypeArg, status, start, end, pageText, shop.user, settings_.userAti);
    };
    if (!settings_.status.Waiting()) return {"orderth.jsp", body(run_.StatusArg, run_.RangeStart, run_.RangeEnd, page)};
    if (fullDownloadStart_ == 1 || fullDownload_ == 1) {
        // The start flag is used up by the first request. Later pages still take this branch,
        // because ShopPass set fullDownload_ to 1 whenever the flag was set.
        if (fullDownloadStart_ == 1) host_.SetFullDownloadStart(fullDownloadStart_ = 0);
        run_.PagingPhase = 0;
        return {"orderth.jsp", body(run_.StatusArg, run_.RangeStart, run_.RangeEnd, page)};
    }
    // Phase 2 with page 1 means the refresh has read its last page. With two pages the requests
    // are page 1, page 2, then ALL_CLOSED; that one sets the phase to 0, and the loop in Pages
    // ends.
    if (run_.PagingPhase == 2 && run_.DownloadPage == 1) {
        run_.PagingPhase = 0;
        closedRequest = true;
        return {"orderih.jsp", body("ALL_CLOSED", run_.WindowStart, run_.WindowEnd, "0")};
    }
    run_.PagingPhase = 2;
    return {"orderih.jsp", body(run_.StatusArg, run_.WindowStart, run_.WindowEnd, page)};
}

// Loops while the phase is above 0 or a further page is due. True means paging came to its end,
// even if a detail request failed on the way; false ends the run.
bool TaobaoDownload::Pages(const Shop& shop) {
    const OrderStore::Kept kept(*store_);
    do {
        if (host_.Stopping()) return false;
        bool closedRequest = false;
        const auto [path, body] = NextRequest(shop, closedRequest);
        ServiceReply reply;
        while (true) {
            try {
                reply = post_(path, body);
                break;
            } catch (const ERequestFailed& e) {
                qlk::os::LogSwallowed("order request of a Taobao shop", e);
                // The count is reset per shop, not per page: three failures across all its pages
                // are retried, and the fourth gives up after keeping what was written.
                if (++run_.RetryCount > 3) {
                    store_->KeepWritten();
                    host_.ShowFinalProgress(kNetworkFailure);
                    return false;
                }
            }
        }
        run_.ReplyText = reply.text;
        run_.ReplyUtf8 = reply.utf8 ? 1 : 0;
        if (!IsTradesPage(run_.ReplyText)) {
            store_->KeepWritten();
            // The span was refused, so both flags are handed to the host to ask for a full
            // download, and the trades stored so far are still merged.
            if (IsSpanRefusal(run_.ReplyText)) {
                host_.HideProgress();
                host_.SetFullDownload(1);
                host_.SetFullDownloadStart(1);
                host_.StartMerge(detailMessage_);
            } else if (IsRefusal(run_.ReplyText)) {
                host_.ShowFinalProgress(kRefused);
                host_.OpenShopManagement();
            } else {
                qlk::os::Log("order request of a Taobao shop answered without orders: " +
                             Beginning(run_.ReplyText, 80));
                host_.HideProgress();
            }
            return false;
        }
        // One closed-orders request per shop: its reply starts no further pages.
        run_.DownloadPage = HasNextPage(run_.ReplyText) && !closedRequest ? run_.DownloadPage + 1 : 1;
        const std::optional<Json::Value> root = ParseJson(run_.ReplyText);
        if (!root) {
            store_->KeepWritten();
            host_.ShowFinalProgress(kUnreadableReply);
            return false;
        }
        // Page 1 stops further pages after a failed detail request. In a refresh the phase is
        // still 2, so the closed-orders request follows all the same.
        if (ShowJsonDatatb(*root, shop) == PageOutcome::DetailFailed) run_.DownloadPage = 1;
    } while (run_.PagingPhase > 0 || run_.DownloadPage > 1);
    return true;
}

void TaobaoDownload::Progress(const Shop& shop, bool now) {
    // A message the run ended a shop's pages with stays readable; and the window is not waited for
    // while the file is held.
    if (!detailMessage_.empty() || store_->Holding()) return;
    // The window follows a few times a second; every step would make it the bottleneck.
    const auto time = std::chrono::steady_clock::now();
    // A skipped call leaves lastProgress_ alone, so the 100 ms run from the last line shown: after
    // one at 0 ms, a call at 60 is dropped and one at 110 is shown.
    if (!now && time - lastProgress_ < std::chrono::milliseconds(100)) return;
    lastProgress_ = time;
    run_.ProgressText = ProgressLine(shop.user, run_.DownloadCount);
    host_.ShowProgress(run_.ProgressText);
}

TaobaoDownload::PageOutcome TaobaoDownload::ShowJsonDatatb(const Json::Value& root, const Shop& shop) {
    PageOutcome outcome = PageOutcome::Done;
    ForEachOrderList(root, [&](const Json::Value& list) {
        for (const Json::Value& trade : list) {
            // The return leaves only the current list, so the outcome is tested again here to pass
            // over the lists that follow.
            if (outcome != PageOutcome::Done || host_.Stopping()) return;
            std::optional<std::string> number;
            DetailsWanted wanted;
            auto read = [&] {
                number = TradeNumber(trade);
                wanted = WantedDetails(trade);
            };
            // Reading the number and wanted details is guarded, so one unreadable trade is skipped
            // and the rest of the page goes on.
            if (!skipped_.Guard(
                    kSkippedTrade, [&] { return TradeNumber(trade); }, read))
                continue;
            TradeDetails details;
            if (number && (wanted.memo || wanted.message)) {
                // The file is not held while the maker's server is asked.
                store_->Commit();
                try {
                    const std::string body = "sess=" + shopSess_ + "&tid=" + *number;
                    if (wanted.memo) details.sellerMemo = ReadDetail(post_("orderfu.jsp", body).text, "seller_memo");
                    if (wanted.message)
                        details.buyerMessage = ReadDetail(post_("orderfull.jsp", body).text, "buyer_message");
                } catch (const ERequestFailed& e) {
                    qlk::os::LogSwallowed("seller memo or buyer message of a Taobao trade", e);
                    // The trade is left unwritten rather than stored without its memo or message;
                    // detailFailed_ then holds the watermark back.
                    detailFailed_ = true;
                    detailMessage_ = kNetworkFailure;
                    host_.ShowFinalProgress(kNetworkFailure);
                    outcome = PageOutcome::DetailFailed;
                    return;
                }
            }
            Trade(trade, details);
            Progress(shop, false);
        }
    });
    store_->CommitWhenDue();
    Progress(shop, true);
    return outcome;
}

void TaobaoDownload::Trade(const Json::Value& trade, const TradeDetails& details) {
    skipped_.Guard(
        kSkippedTrade, [&] { return TradeNumber(trade); },
        [&] {
            const std::optional<std::string> number = TradeNumber(trade);
            // A missing or empty tid is thrown inside the guard, so the trade is skipped before
            // anything is looked up or written.
            if (!number || number->empty()) throw EUnreadableTrade("a trade has no tid");
            store_->Step([&] {
                MappedTrade mapped = MapTaobaoTrade(trade, store_->RowsOf(*number), details, mapping_,
                                                    [&] { return store_->RowsJoinedTo(*number); });
                // Released rows are written before the trade's own rows, and the count rises only
                // after both, so a trade that throws on the way is not counted.
                for (const OrderRow& row : mapped.released) store_->Write(row);
                for (const OrderRow& row : mapped.rows) store_->Write(row);
                run_.DownloadCount += mapped.counted;
            });
        });
}

}  // namespace qlk::download
