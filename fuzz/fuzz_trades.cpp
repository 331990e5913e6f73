// Order pages of the marketplaces as the downloads read them: a Taobao page's tests of its head,
// a Pinduoduo page's total, then each trade or order mapped into rows under the guard that skips
// an unreadable one, as the runs do.
#include "download/domain/JsonText.h"
#include "download/domain/PddOrders.h"
#include "download/domain/TaobaoReplies.h"
#include "download/domain/TaobaoTrades.h"
#include "fuzz/FuzzInput.h"

using namespace qlk::download;

namespace {

// The trade passes the guard twice: its number and wanted details are read first, and it is mapped
// only if that pass returns true.
void TaobaoTrade(const Json::Value& trade, const MappingSettings& settings, SkippedTrades& skipped) {
    // Handed over as a callable, so nothing is read from the trade before Guard runs.
    const auto number = [&] { return TradeNumber(trade); };
    const auto read = [&] {
        (void)TradeNumber(trade);
        (void)WantedDetails(trade);
    };
    if (!skipped.Guard("Taobao trade skipped", number, read)) return;
    skipped.Guard("Taobao trade skipped", number, [&] {
        const std::optional<std::string> tid = TradeNumber(trade);
        // A missing number and an empty one count alike, and the throw leaves before the mapping.
        if (!tid || tid->empty()) throw EUnreadableTrade("a trade has no tid");
        (void)MapTaobaoTrade(trade, {}, TradeDetails{}, settings);
    });
}

void PddOrder(const Json::Value& order, const MappingSettings& settings, SkippedTrades& skipped) {
    const auto number = [&] { return OrderNumber(order); };
    // Unlike the Taobao road, the number is tested in this first pass, so an order without one
    // never reaches MapPddOrder.
    const bool readable = skipped.Guard("Pinduoduo order skipped", number, [&] {
        const std::optional<std::string> orderNo = OrderNumber(order);
        if (!orderNo || orderNo->empty()) throw EUnreadableTrade("an order has no order_sn");
        (void)OrderCiphertexts(order);
    });
    if (!readable) return;
    skipped.Guard("Pinduoduo order skipped", number, [&] { (void)MapPddOrder(order, {}, Receiver{}, settings); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(qlk::fuzz::Bytes(data, size));
    (void)IsTradesPage(reply);
    (void)HasNextPage(reply);
    (void)IsRefusal(reply);
    (void)IsSpanRefusal(reply);
    // The offset is that of the key's opening quote: 1 for {"total_count":5}. Without the key the
    // total is not read.
    if (const std::size_t at = reply.find("\"total_count\""); at != std::string::npos) (void)OrderListTotal(reply, at);

    const auto root = ParseJson(reply);
    if (!root) return 0;
    MappingSettings settings;
    settings.selector = "店铺";
    settings.lineContents = [](OrderRow&) { return std::string("内件"); };
    // Made anew for each input, so no skip carries over to the next, and kept apart by
    // marketplace.
    SkippedTrades taobao, pdd;
    ForEachOrderList(*root, [&](const Json::Value& list) {
        for (const Json::Value& item : list) {
            // Every item goes through both mappers, whichever marketplace's shape it has.
            TaobaoTrade(item, settings, taobao);
            PddOrder(item, settings, pdd);
        }
    });
    (void)taobao.Message();
    (void)pdd.Message();
    return 0;
}
