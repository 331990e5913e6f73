/*
 * Downloads one shop's Pinduoduo orders into the order file. Run picks the time window and the
 * router method, then cuts the window into slices; Slice asks for the pages of one slice and hands
 * each reply to ShowJsonDatapdd. That method first decrypts the receivers over the network with
 * nothing uncommitted, then writes each order in a step of its own. The shop's watermark moves
 * only after the last slice has ended normally, so a run that breaks off is asked for again from
 * the old one.
 */
#include "download/domain/PddDownload.h"

#include "download/domain/JsonText.h"
#include "download/domain/PddOrders.h"
#include "platform/data/DataSet.h"
#include "platform/os/Log.h"

namespace qlk::download {

namespace {

constexpr const char* kListMethod = "pdd.order.list.get";
constexpr const char* kIncrementMethod = "pdd.order.number.list.increment.get";
constexpr const char* kDecryptMethod = "pdd.open.decrypt.mask.batch";
// Eight hours in seconds.
constexpr std::int64_t kServerZone = 28800;
constexpr int kPageSize = 50;
constexpr const char* kSkippedOrder = "Pinduoduo order skipped";

// A text of 08:00 gets the seconds of 00:00 on the same day.
std::int64_t PlatformSeconds(const std::string& text) { return DateTimeToUnix(TextToDateTime(text)) - kServerZone; }

}  // namespace

// The host is kept by reference and must outlive this object. Run fills the rest of mapping_
// before the first page is mapped.
PddDownload::PddDownload(DownloadSettings settings, std::string listToken, DownloadHost& host, RouterPost post)
    : settings_(std::move(settings)), listToken_(std::move(listToken)), host_(host), post_(std::move(post)) {
    mapping_.status = settings_.status;
    mapping_.autoMerge = settings_.autoMerge;
    mapping_.selector = settings_.selector;
}

std::string PddDownload::Now() const { return DateTimeToText(UnixToDateTime(host_.ServerSeconds())); }

void PddDownload::Run() {
    run_.RangeStart = settings_.rangeStart;
    run_.RangeEnd = settings_.rangeEnd;
    store_ = std::make_unique<OrderStore>(settings_.orderFile);
    const auto shops =
        store_->Select(SqlFragment("select sess,firsttime,lasttime from tuser where 用户名=?", {settings_.shopUser}));
    if (shops.empty()) throw EDatabaseError("the shop being downloaded is gone from the shop table");
    // The decryptions go out with this token, the order list with listToken_.
    shopToken_ = shops[0].at("sess").ToString();
    const std::string firsttime = shops[0].at("firsttime").ToString();
    const std::string lasttime = Trim(shops[0].at("lasttime").ToString());

    run_.FirstTimeChanged = 0;
    run_.WatermarkPending = 0;
    // Only a waiting status uses the watermark and may take the increment. Other statuses go
    // through the full list over the user's range and leave lasttime alone.
    const bool waiting = settings_.status.Waiting();
    if (waiting) {
        if (firsttime != run_.RangeStart) run_.FirstTimeChanged = 1;
        // Without a watermark there is nothing to count from. Both flags are set, so the method
        // choice further down takes the full list.
        if (lasttime.empty()) {
            run_.WindowStart = run_.RangeStart;
            run_.WindowEnd = Now();
            run_.WatermarkPending = 1;
            host_.SetFullDownload(1);
            host_.SetFullDownloadStart(1);
        } else if (WatermarkBefore(lasttime, run_.RangeEnd)) {
            // The window runs from the watermark unless a full download is asked for. Its end is
            // taken before the first request, so what changes during the run falls into the next
            // window.
            run_.WindowStart = host_.FullDownload() == 1 ? run_.RangeStart : lasttime;
            run_.WindowEnd = Now();
            run_.WatermarkPending = 1;
        } else if (host_.FullDownload() == 0 && (settings_.downloadMode >= 1 || host_.FullDownloadStart() == 0)) {
            // The watermark already covers the range: nothing new can exist. Through the plain
            // interface a full list asked for still goes out.
            host_.QueryAll();
            host_.HideProgress();
            // Leaves before any request, so the shop row is not written and no merge is started
            // from here.
            return;
        }
    }

    const StatusRequest status = RequestedStatus(Platform::Pinduoduo, settings_.status);
    if (status.verdict != StatusVerdict::Download) {
        host_.ShowFinalProgress(status.verdict == StatusVerdict::Unsupported ? "拼多多订单暂不支持！" : kUnknownStatus);
        return;
    }
    run_.StatusArg = status.status;
    run_.TypeArg.clear();
    run_.RefundStatusParam = "5";
    host_.ApplyListFilters(
        ComposeListFilters(Platform::Pinduoduo, settings_.status, settings_.selector, run_.RangeStart, run_.RangeEnd));
    mapping_.lineContents = host_.LineContents(settings_.shopType, settings_.shopUser, false);
    mapping_.orderContents = host_.OrderContents();
    // Reads over the store's own connection, so rows of earlier orders that are not yet committed
    // are found as well.
    mapping_.rowsOfOrder = [this](const std::string& tid) { return store_->RowsOfOrder(tid); };
    run_.DownloadPage = 1;
    run_.DownloadCount = 0;

    std::string method = kListMethod;
    std::string from = run_.RangeStart, to = run_.RangeEnd;
    if (waiting && host_.FullDownloadStart() == 0 && host_.FullDownload() == 0) {
        method = kIncrementMethod;
        from = run_.WindowStart;
        to = run_.WindowEnd;
    } else if (waiting) {
        // The start flag is used up here, while the full download flag stays set until the run has
        // gone through.
        host_.SetFullDownloadStart(0);
    }
    run_.UnixFrom = PlatformSeconds(from);
    run_.UnixTo = PlatformSeconds(to);
    // Set once per run and not per page: the third failed list request of the whole run ends it.
    run_.RetryCount = 0;
    const std::int64_t limit = method == kListMethod ? 86400 : 1800;

    try {
        // Commits on every way out of this block, the early return included, so the file is free
        // before the shop row is written below.
        const OrderStore::Kept kept(*store_);
        while (true) {
            // With a limit of 86400, a range from 0 to 100000 gives the slices 0 to 86400 and
            // 86401 to 100000. The step of limit + 1 keeps a second from being asked for twice.
            const std::int64_t sliceEnd = run_.UnixTo - run_.UnixFrom > limit ? run_.UnixFrom + limit : run_.UnixTo;
            run_.DownloadPage = 1;
            // The early return skips the writes of firsttime and lasttime, so the next run starts
            // from the old watermark.
            if (!Slice(method, sliceEnd)) return;
            if (run_.UnixTo - run_.UnixFrom <= limit) break;
            run_.UnixFrom += limit + 1;
        }
    } catch (...) {
        store_->KeepWritten();
        throw;
    }

    Progress(true);
    host_.SetFullDownload(0);
    if (run_.FirstTimeChanged == 1) host_.WriteShop(settings_.shopUser, {{"firsttime", run_.RangeStart}});
    // The new watermark comes from the window's end, not from the present time, which would pass
    // over what changed during the run.
    if (run_.WatermarkPending == 1) {
        host_.WriteShop(settings_.shopUser,
                        {{"lasttime", NextWatermark(Platform::Pinduoduo, run_.WindowEnd)}, {"down", 1}});
        host_.SetDownloadButton(true, true);
    }
    host_.StartMerge(skipped_.Message());
}

// Asks for pages until DownloadPage falls back to 1, which marks the last one. UnixFrom is the
// slice's start and is moved on by Run.
bool PddDownload::Slice(const std::string& method, std::int64_t sliceEnd) {
    do {
        if (host_.Stopping()) return false;
        const int page = run_.DownloadPage;
        std::vector<RouterParam> params;
        if (method == kIncrementMethod) params.push_back({"is_lucky_flag", "0"});
        params.push_back({"order_status", run_.StatusArg});
        params.push_back({"refund_status", run_.RefundStatusParam});
        params.push_back({"start_confirm_at", std::to_string(run_.UnixFrom)});
        params.push_back({"end_confirm_at", std::to_string(sliceEnd)});
        params.push_back({"page", std::to_string(page)});
        params.push_back({"page_size", std::to_string(kPageSize)});
        std::int64_t total = 0;
        while (true) {
            try {
                const ServiceReply reply = post_(method, params, listToken_);
                run_.ReplyText = reply.text;
                const std::size_t at = run_.ReplyText.find("\"total_count\"");
                // A reply without a total is a refusal. It is reported at once and not tried
                // again.
                if (at == std::string::npos) {
                    store_->KeepWritten();
                    ErrorReply();
                    return false;
                }
                const std::optional<std::int64_t> read = OrderListTotal(run_.ReplyText, at);
                // Thrown inside the try, so an unreadable total is logged, counted and asked for
                // again like a failed request.
                if (!read) throw ERequestFailed("the order list's total could not be read");
                total = *read;
                break;
            } catch (const ERequestFailed& e) {
                qlk::os::LogSwallowed("order list of a Pinduoduo shop", e);
                if (++run_.RetryCount >= 3) {
                    store_->KeepWritten();
                    host_.ShowFinalProgress("数据获取.失败！请检查网络是否已连接？");
                    return false;
                }
            }
        }
        // With a total of 120, page 1 leads to 2, page 2 to 3, and page 3 gives 120 - 150 < 0 and
        // ends. A total of exactly 100 leaves 0 after page 2, so a third page is still asked for.
        run_.DownloadPage = total - static_cast<std::int64_t>(kPageSize) * page < 0 ? 1 : page + 1;
        const std::optional<Json::Value> root = ParseJson(run_.ReplyText);
        // KeepWritten comes before the message, because the window must not be waited for while
        // the file is held.
        if (!root) {
            store_->KeepWritten();
            host_.ShowFinalProgress(kUnreadableReply);
            return false;
        }
        ShowJsonDatapdd(*root);
    } while (run_.DownloadPage > 1);
    return true;
}

// The tests look for words in the raw reply, and the first match decides the message.
void PddDownload::ErrorReply() {
    const std::string& reply = run_.ReplyText;
    qlk::os::Log("order list of a Pinduoduo shop refused: " + reply);
    if (reply.find("已过期") != std::string::npos) {
        host_.ShowFinalProgress("授权码已过期或在另一台电脑授权后造成本台授权码失效，请重新获取授权！");
    } else if (reply.find("频繁") != std::string::npos) {
        host_.ShowFinalProgress("短时间内调用次数过多，请缩小日期范围，一分钟后后重试！");
    } else {
        // The router's whole reply: its code and words together tell the seller what to mend.
        host_.ShowFinalProgress(reply);
    }
}

void PddDownload::Progress(bool now) {
    // The window is not waited for while the file is held.
    if (store_->Holding()) return;
    const auto time = std::chrono::steady_clock::now();
    // The flag lifts only the limit of one update per 100 ms, not the check for a held file above.
    if (!now && time - lastProgress_ < std::chrono::milliseconds(100)) return;
    lastProgress_ = time;
    run_.ProgressText = ProgressLine(settings_.shopUser, run_.DownloadCount);
    host_.ShowProgress(run_.ProgressText);
}

void PddDownload::ShowJsonDatapdd(const Json::Value& root) {
    // The router is asked for the page's receivers while the file is not held; the orders are
    // written afterwards, each in one step. Orders decrypted before a failed decryption are kept.
    store_->Commit();
    // The pointers lead into root, so root must stay unchanged until write() has run.
    std::vector<std::pair<const Json::Value*, Receiver>> decrypted;
    auto write = [&] {
        for (const auto& [order, receiver] : decrypted) Order(*order, receiver);
    };
    try {
        ForEachOrderList(root, [&](const Json::Value& list) {
            for (const Json::Value& order : list) {
                // Stopping ends the reading of this list; the orders already decrypted are still
                // written below.
                if (host_.Stopping()) return;
                if (std::optional<Receiver> receiver = Receive(order)) decrypted.emplace_back(&order, *receiver);
            }
        });
    } catch (...) {
        write();
        throw;
    }
    write();
    // Steps younger than 400 ms stay uncommitted, and then the progress call below shows nothing.
    store_->CommitWhenDue();
    Progress(true);
}

// Gives nothing when the reply holds no decrypted text. An exception from post_ is not caught here
// and goes on to Run.
std::optional<std::string> PddDownload::Decrypt(const std::string& orderNo, const std::string& cipher) {
    const ServiceReply reply =
        post_(kDecryptMethod, {{"data_list", DecryptDataList(orderNo, cipher), true}}, shopToken_);
    std::optional<std::string> text = ReadDecrypted(reply.text);
    if (!text) qlk::os::Log("a receiver text of a Pinduoduo order was not decrypted: " + reply.text);
    return text;
}

std::optional<Receiver> PddDownload::Receive(const Json::Value& order) {
    std::optional<std::string> number;
    Ciphertexts ciphers;
    // Only the reading of the order is guarded. The decryptions stand outside, so a failed request
    // is not taken for a skipped order.
    const bool readable = skipped_.Guard(
        kSkippedOrder, [&] { return OrderNumber(order); },
        [&] {
            number = OrderNumber(order);
            if (!number || number->empty()) throw EUnreadableTrade("an order has no order_sn");
            ciphers = OrderCiphertexts(order);
        });
    if (!readable) return std::nullopt;
    Receiver receiver;
    // An empty ciphertext sends no request and leaves its text unknown, and the mapping then
    // writes no column for it.
    if (!ciphers.address.empty()) receiver.address = Decrypt(*number, ciphers.address);
    if (!ciphers.name.empty()) receiver.name = Decrypt(*number, ciphers.name);
    if (!ciphers.phone.empty()) receiver.phone = Decrypt(*number, ciphers.phone);
    return receiver;
}

// The step lies inside the guard, so a failing order is undone in the file before the guard sees
// the exception. Receive has already turned away orders without a number, which allows the plain
// dereference.
void PddDownload::Order(const Json::Value& order, const Receiver& receiver) {
    skipped_.Guard(
        kSkippedOrder, [&] { return OrderNumber(order); },
        [&] {
            const std::string number = *OrderNumber(order);
            store_->Step([&] {
                // The stored rows are read before the step's first write, so this read alone takes
                // no savepoint.
                MappedOrder mapped = MapPddOrder(order, store_->RowsOf(number), receiver, mapping_);
                for (const OrderRow& row : mapped.rows) store_->Write(row);
                if (!mapped.recent.Empty()) store_->Execute(mapped.recent);
                // Stands after the mapping, so an order that cannot be mapped is not counted.
                run_.DownloadCount += mapped.counted;
            });
        });
}

}  // namespace qlk::download
