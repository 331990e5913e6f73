// Order pages of the marketplaces: each Taobao trade and Pinduoduo order mapped into rows.
#include "download/domain/JsonText.h"
#include "download/domain/PddOrders.h"
#include "download/domain/TaobaoTrades.h"
#include "fuzz/FuzzInput.h"

using namespace qlk::download;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto root = ParseJson(std::string(qlk::fuzz::Bytes(data, size)));
    if (!root) return 0;
    MappingSettings settings;
    settings.selector = "店铺";
    settings.lineContents = [](OrderRow&) { return std::string("内件"); };
    ForEachOrderList(*root, [&](const Json::Value& list) {
        for (const Json::Value& item : list) {
            try {
                (void)TradeNumber(item);
                (void)WantedDetails(item);
                (void)MapTaobaoTrade(item, {}, TradeDetails{}, settings);
            } catch (const EUnreadableTrade&) {
            }
            try {
                (void)OrderNumber(item);
                (void)OrderCiphertexts(item);
                (void)MapPddOrder(item, {}, Receiver{}, settings);
            } catch (const EUnreadableTrade&) {
            }
        }
    });
    return 0;
}
