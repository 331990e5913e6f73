// Replies of the peers that are read as JSON or by their own short forms: waybill numbers and
// print data, express data, shipments, renewed tokens, details, decryptions and goods pages.
#include <set>

#include "contents/domain/GoodsReply.h"
#include "download/domain/JsonText.h"
#include "download/domain/PddOrders.h"
#include "download/domain/Shipping.h"
#include "download/domain/TaobaoReplies.h"
#include "fuzz/FuzzInput.h"
#include "waybill/domain/WaybillReply.h"

using namespace qlk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(fuzz::Bytes(data, size));
    if (const auto root = download::ParseJson(reply)) (void)download::FindMember(*root, "total_count");
    for (const auto style :
         {waybill::RequestStyle::CpCode, waybill::RequestStyle::CpCodeCamel, waybill::RequestStyle::WpCode}) {
        (void)waybill::ReadNumberReply(reply, style);
        (void)waybill::ReadNumberLeavingRouting(reply, style);
    }
    (void)waybill::WaybillPrintData(reply);
    (void)waybill::PlainRouting(reply);
    (void)waybill::PeerErrorText(reply);
    (void)waybill::ClassifyRefusal(reply, "浙江省", "杭州市");
    (void)waybill::ExpressRefusalText(waybill::ReadExpressReply(reply));
    (void)download::ReadShipReply(reply, std::set<std::string>{"T1", "T2"});
    (void)download::PddShipAccepted(reply);
    (void)download::ReadRenewedTokens(reply);
    (void)download::ReadDetail(reply, "seller_memo");
    (void)download::ReadDecrypted(reply);
    for (const char* shopType : {"TB", "PDD"}) (void)contents::ReadGoodsReply(reply, contents::GoodsKeysFor(shopType));
    return 0;
}
