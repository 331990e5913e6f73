#pragma once
// Pages of a Taobao shop's trades as the order service gives them, for the download benchmarks:
// one line each, the recipients masked as Taobao masks them.
#include <functional>
#include <string>
#include <vector>

#include "platform/text/Gbk.h"

namespace benchtrades {

// Trade `n`, its buyer and street numbered `recipient`.
inline std::string TradeJson(int n, int recipient) {
    const std::string tid = "B" + std::to_string(100000 + n);
    return R"({"buyer_nick":"买家)" + std::to_string(recipient) +
           R"(","created":"2023-12-10 09:00:00","has_buyer_message":false,)"
           R"("orders":{"order":[{"num":1,"num_iid":520000000001,"oid":")" +
           tid +
           R"(-1","outer_iid":"TS-001","pic_path":"http://localhost/pic/a.jpg","price":"39.90",)"
           R"("refund_status":"NO_REFUND","seller_type":"C","sku_properties_name":"颜色:白色;尺码:L",)"
           R"("title":"夏季纯棉短袖T恤","total_fee":"39.90"}]},"pay_time":"2023-12-10 09:05:00","payment":"45.90",)"
           R"("post_fee":"6.00","receiver_address":"文三路)" +
           std::to_string(recipient) +
           R"(号","receiver_city":"杭州市",)"
           R"("receiver_district":"西湖区","receiver_mobile":"138****1234","receiver_name":"张**",)"
           R"("receiver_state":"浙江省","seller_flag":0,"status":"WAIT_SELLER_SEND_GOODS","tid":")" +
           tid + R"(","trade_from":"WAP,WAP","type":"fixed"})";
}

// `pages` pages of `pageSize` trades, in GBK; trade n's recipient is `recipientOf(n)`.
inline std::vector<std::string> Pages(int pages, int pageSize, const std::function<int(int)>& recipientOf) {
    std::vector<std::string> result;
    for (int p = 0; p < pages; ++p) {
        std::string list;
        for (int i = 0; i < pageSize; ++i) {
            const int n = p * pageSize + i;
            list += (i ? "," : "") + TradeJson(n, recipientOf(n));
        }
        result.push_back(qlk::gbk::FromUtf8(
            std::string(R"({"trades_sold_get_response":{"has_next":)") + (p + 1 < pages ? "true" : "false") +
            R"(,"total_results":)" + std::to_string(pages * pageSize) + R"(,"trades":{"trade":[)" + list + "]}}}"));
    }
    return result;
}

}  // namespace benchtrades
