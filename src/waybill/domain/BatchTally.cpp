#include "waybill/domain/BatchTally.h"

#include <utility>

namespace qlk::waybill {

namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

}  // namespace

TalliedAs Tally(BatchTally& tally, const BatchEvent& event) {
    if (event.stop == StopReason::TransportFailure) return TalliedAs::Neither;
    switch (event.outcome) {
    case OrderOutcome::Fetched: ++tally.fetched; return TalliedAs::Fetched;
    case OrderOutcome::Refused: break;
    case OrderOutcome::Unreadable: ++tally.unreadable; break;
    case OrderOutcome::HttpRefused: ++tally.httpRefused; break;
    case OrderOutcome::NotSendable:
        if (tally.notSendable++ == 0) tally.notSendableReason = event.text;
        break;
    case OrderOutcome::HeldElsewhere: ++tally.heldElsewhere; return TalliedAs::Neither;
    case OrderOutcome::PassedOver:
    case OrderOutcome::Numbered: return TalliedAs::Neither;
    }
    ++tally.failed;
    return TalliedAs::Failed;
}

std::string ProgressText(const BatchTally& tally, const std::string& ticked, int more) {
    return "已获取单号数量：" + std::to_string(tally.fetched - tally.keptInstead + more) + "/" + ticked;
}

std::string FinishedText(const BatchTally& tally, const std::string& ticked) {
    return tally.fetched == 0 && tally.failed == 0 ? "    单号已全部获取！" : ProgressText(tally, ticked);
}

std::vector<std::string> FailureLines(const BatchTally& t) {
    std::vector<std::string> lines;
    if (t.unreadable > 0)
        lines.push_back(std::to_string(t.unreadable) + "个订单没有取得单号：快递公司的回复无法识别，详情已记入日志。");
    if (t.httpRefused > 0)
        lines.push_back(std::to_string(t.httpRefused) +
                        "个订单没有取得单号：快递公司的服务器拒绝了请求，详情已记入日志。");
    if (t.notSendable > 0) lines.push_back(std::to_string(t.notSendable) + "个订单没有取号：" + t.notSendableReason);
    return lines;
}

std::vector<std::string> OtherLines(const BatchTally& t) {
    std::vector<std::string> lines;
    if (t.heldElsewhere > 0)
        lines.push_back(std::to_string(t.heldElsewhere) + "个订单正由另一台电脑获取单号，本次跳过。");
    for (const KeptNumber& k : t.kept)
        if (k.reason != KeptReason::Retired)
            lines.push_back("订单" + k.issued.tradeNo + "的单号" + k.issued.number + "已保存在取号记录中：" +
                            KeptText(k) + "。");
    // Numbers of other data are told together: their orders are none of this data's.
    if (std::string retired = RetiredNumbersText(t.kept); !retired.empty()) lines.push_back(std::move(retired));
    return lines;
}

std::string UnwrittenText(const std::vector<IssuedNumber>& unwritten) {
    if (unwritten.empty()) return {};
    std::string numbers;
    for (const IssuedNumber& n : unwritten) numbers += (numbers.empty() ? "" : "、") + n.number;
    return "单号" + numbers + "已获取但未能写入，请清理磁盘后勿关闭本软件。";
}

std::string FailureMessage(const BatchTally& t) {
    const std::string head = std::to_string(t.failed) + "个单号获取失败！";
    const std::vector<std::string> named = FailureLines(t);
    if (named.empty()) return head + "请检查地址是否规范以及可用单号数量。";
    const int refused = t.failed - t.unreadable - t.httpRefused - t.notSendable;
    std::string text = head;
    if (refused > 0)
        text += "\n" + std::to_string(refused) + "个订单没有取得单号：请检查地址是否规范以及可用单号数量。";
    return text + "\n" + Lines(named);
}

std::vector<std::string> EndMessages(const BatchTally& t) {
    if (t.failed == 0) return StopMessages(t);
    std::vector<std::string> messages{FailureMessage(t)};
    if (const std::vector<std::string> other = OtherLines(t); !other.empty()) messages.push_back(Lines(other));
    return messages;
}

std::vector<std::string> StopMessages(const BatchTally& t) {
    std::vector<std::string> lines = FailureLines(t);
    for (std::string& l : OtherLines(t)) lines.push_back(std::move(l));
    if (lines.empty()) return {};
    return {Lines(lines)};
}

}  // namespace qlk::waybill
