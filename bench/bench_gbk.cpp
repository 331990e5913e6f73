// An order export's text of 20,000 lines (about 1.2 MB) converted to GBK, each line with a buyer
// nick and a remark that hold an emoji GBK cannot hold, against the same text with a Chinese
// character in each emoji's place, in the same run. A character that becomes "?" costs no more
// than one that converts. Target: within 2x of the clean text.
#include <benchmark/benchmark.h>

#include <string>

#include "MeasureRatio.h"
#include "platform/text/Gbk.h"

namespace {

constexpr int kLines = 20000;

std::string ExportText(const std::string& mark) {
    std::string text;
    for (int n = 1; n <= kLines; ++n)
        text += "'" + std::to_string(3100000000LL + n) + ",买家" + mark + std::to_string(n) +
                ",张三,13800000001,浙江省杭州市西湖区文三路100号,纯棉短袖T恤 白色 XL,快点发货" + mark + "\r\n";
    return text;
}

void BM_EmojiTextToCleanTextRatio(benchmark::State& state) {
    const std::string clean = ExportText("中");
    const std::string emoji = ExportText("😀");
    // Two marks a line, each "?" one byte shorter than the character's two.
    const std::size_t expected = qlk::gbk::FromUtf8(clean).size() - 2 * kLines;
    auto bare = [&] { return qlk::gbk::FromUtf8(clean).size(); };
    auto convert = [&] {
        const std::size_t converted = qlk::gbk::FromUtf8(emoji).size();
        if (converted != expected) state.SkipWithError("the text did not convert whole");
        return converted;
    };
    benchratio::MeasureRatio(state, bare, convert);
}
BENCHMARK(BM_EmojiTextToCleanTextRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
