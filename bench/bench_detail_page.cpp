// The web-page reader's parse of one order detail page of 2,000 goods lines, laid out as the
// seller centre lays it out (GBK), against a bare pass over the same page in the same run: the
// page converted to UTF-8 once. The parse reads the page a few times over, each line once, so
// its time grows with the page, not with its square. Target: within 10x of the bare pass.
#include <benchmark/benchmark.h>

#include <string>

#include "MeasureRatio.h"
#include "download/domain/SellerPages.h"
#include "platform/text/Gbk.h"

namespace {

constexpr int kLines = 2000;

std::string DetailPage() {
    std::string html =
        "<html><body><dl><dt>昵称：</dt><dd><a class=\"nick\">buyer1</a></dd></dl>"
        "<dl><dt>运费</dt><dd><em>(快递:8.00</em>)</dd></dl>"
        "<dl><dt>创建时间：</dt><dd>2026-12-01 09:00:00</dd></dl>"
        "<dl><dt>付款时间：</dt><dd>2026-12-01 09:05:00</dd></dl><div class=\"goods\">";
    std::string data;
    for (int n = 1; n <= kLines; ++n) {
        const std::string id = std::to_string(600000 + n);
        html += "<div class=\"item\"><a title=\"宝贝详情\" data-item_id=\"" + id + "\" href=\"x\">宝贝" + id +
                "</a><span data-reactid=\".2.$0.$0\">未发货</span>"
                "<div class=\"sku-mod__name\"><span class=\"k\">颜色分类</span><span class=\"s\">：</span>"
                "<span class=\"v\">红色</span></div></div>";
        if (n > 1) data += ",";
        data += "{\\\"priceInfo\\\":\\\"10.00\\\",\\\"quantity\\\":\\\"1\\\",\\\"tags\\\":[],\\\"id\\\":" +
                std::to_string(3100000000LL + n) + ",\\\"pic\\\":\\\"//img.localhost/goods/" + id + ".jpg_sum.jpg\\\"}";
    }
    html += "</div><script>var lines = JSON.parse('[" + data + "]');</script>";
    html += "<dl><dt>实收款</dt><dd><strong class=\"pay\">20008.00</strong></dd></dl>";
    html +=
        "<dl><dt>收货地址：</dt><dd class=\"addr\"><span class=\"a\">张三，86-13800000001，浙江省 杭州市 西湖区 "
        "文三路 100号 ，310000</span></dd></dl><div id=\"payInfo\"></div></body></html>";
    return qlk::gbk::FromUtf8(html);
}

void BM_DetailPageToBareConversionRatio(benchmark::State& state) {
    const std::string page = DetailPage();
    auto bare = [&] { return qlk::gbk::ToUtf8(page); };
    auto parse = [&] {
        qlk::download::DetailInputs in{"3100000000", 0, nullptr, 0};
        const qlk::download::DetailPage parsed = qlk::download::ParseDetailPage(page, in);
        if (parsed.rows.size() != kLines || !parsed.refusal.empty()) state.SkipWithError("the page did not read whole");
        return parsed.rows.size();
    };
    benchratio::MeasureRatio(state, bare, parse);
}
BENCHMARK(BM_DetailPageToBareConversionRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
