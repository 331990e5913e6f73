/*
 * Decides how an order is printed and words what the user is told about it. HeldNumberFor judges
 * the number an order holds, and BatchNumberStepOf turns that judgement into the step a batch
 * takes; the question and message functions then phrase the outcome, sharing NamedOrders for their
 * lists. Other rules choose between print component and own engine, find masked recipients and
 * convert offsets. The functions work on their arguments alone and neither print nor write an
 * order.
 */
#include "printing/domain/PrintRules.h"

#include <algorithm>
#include <cmath>

#include "contents/domain/MergedOrder.h"
#include "core/domain/Refund.h"
#include "platform/text/SysUtils.h"
#include "printing/domain/ComponentReplies.h"
#include "waybill/domain/NumberBatch.h"

namespace qlk::printing {

// The outer parentheses keep the "or" together when StockListStatement joins this with "and";
// without them, rows with ordercount below 2 would get past the caller's condition.
SqlFragment ContentsLines() { return "(" + SqlFragment(qlk::core::kNoRefundHold) + " or ordercount<2)"; }

SqlFragment StockListStatement(const SqlFragment& condition) {
    return "select 品名,商家编码,规格,sum(数量) as 数量 from shou where " + condition + " and " + ContentsLines() +
           " group by 品名,商家编码,规格";
}

bool NeedsWaybillNumber(const ExpressTemplate& t, const OrderWaybill& order, bool compareCourier) {
    if (t.group != "热敏") return false;
    // Either routing field is enough: the order counts as unrouted only when both are empty.
    return (order.destination.empty() && order.destinationCode.empty()) || order.number.empty() ||
           (compareCourier && t.name != order.courier);
}

HeldNumber HeldNumberFor(const ExpressTemplate& t, const OrderWaybill& order, bool ownEngine) {
    // The number is trimmed here, so one of blanks alone counts as none.
    if (Trim(order.number).empty()) return HeldNumber::None;
    if (order.courier == t.name) return HeldNumber::Fitting;
    const bool platformNamed = !order.cpcode.empty();
    if (platformNamed && order.cpcode == t.wpid) return HeldNumber::Fitting;
    const bool templateCourier = !order.courierCode.empty() && order.courierCode == t.code;
    // The own engine accepts the template's courier code from either source. With template code
    // "X1", an order with cpcode "9" and courierCode "X1" fits here, but is OtherCourier for a
    // component unless "9" is the template's wpid.
    if (ownEngine && ((platformNamed && order.cpcode == t.code) || templateCourier)) return HeldNumber::Fitting;
    // Off the own engine the courier code counts only when the order names no platform id; an id
    // that differs from the wpid outweighs it.
    if (!platformNamed && templateCourier) return HeldNumber::Fitting;
    return HeldNumber::OtherCourier;
}

std::string ReplaceNumberQuestion(const std::string& orderNo, const std::string& number,
                                  const std::string& templateName) {
    return "订单" + orderNo + "已有单号" + number + "，不是“" + templateName +
           "”的快递的单号。是否获取新单号替换原单号？替换后原单号不再使用。";
}

std::string UnroutedNumberQuestion(const std::string& orderNo, const std::string& number) {
    return "订单" + orderNo + "的单号" + number +
           "没有分拣码和集包地，自有模板打印的面单上将没有这些信息。是否重新获取单号？服务给出新单号时原单号不再使用；"
           "选“否”按原单号打印。";
}

std::string NamedOrders(std::size_t count, const std::vector<std::string>& named, std::size_t limit) {
    std::string names;
    for (std::size_t i = 0; i < named.size() && i < limit; ++i) names += (i == 0 ? "" : "、") + named[i];
    // The mark is added whenever fewer orders were listed than counted: 7 orders with 5 named and
    // a limit of 5 get it, 3 orders all named do not.
    if (count > std::min(named.size(), limit)) names += "等";
    return names;
}

std::string MissingNumbersMessage(std::size_t missing, const std::vector<std::string>& named) {
    return std::to_string(missing) + "个订单还没有这个快递的电子面单号，请先获取单号：" +
           NamedOrders(missing, named, 10);
}

std::string MissingNumbersMessage(const std::vector<std::string>& orderNos) {
    return MissingNumbersMessage(orderNos.size(), orderNos);
}

std::string LeftOutMessage(const LeftOutOrders& left, std::size_t printing) {
    // The opening line depends on whether anything still prints: 2 orders of another courier and 1
    // without a number, with 4 printing, read as 3 left out and 4 going ahead. A line for each
    // kind that occurs follows.
    std::string text = printing == 0 ? std::string("所选订单都没有打印：")
                                     : std::to_string(left.Count()) + "个订单没有打印，其余" +
                                           std::to_string(printing) + "个订单照常打印：";
    if (left.otherCourier > 0)
        text += "\n" + std::to_string(left.otherCourier) + "个订单已有其他快递的单号，已选不替换：" +
                NamedOrders(left.otherCourier, left.otherCourierNamed, 10);
    if (left.unnumbered > 0) text += "\n" + MissingNumbersMessage(left.unnumbered, left.unnumberedNamed);
    return text;
}

std::string RunLeftOutMessage(std::size_t count, const std::vector<std::string>& named) {
    return "打印结束，" + std::to_string(count) + "个订单没有打印：" + NamedOrders(count, named, 10);
}

BatchNumberStep BatchNumberStepOf(const ExpressTemplate& t, const OrderWaybill& order, int providerMode) {
    if (t.group != "热敏") return BatchNumberStep::Print;
    // Judged as for the own engine, so any number of the template's courier fits, whatever
    // platform id it came under.
    const HeldNumber kind = HeldNumberFor(t, order, true);
    if (kind == HeldNumber::None) return BatchNumberStep::Obtain;
    // With provider 4 another courier's number goes on and ends in Print below, so only a missing
    // number holds such an order up.
    if (kind == HeldNumber::OtherCourier && providerMode != 4) return BatchNumberStep::AskReplace;
    // The Pinduoduo service prints whatever the order holds; the own engine prints the sort code
    // and the hub from the order, which a fitting number may lack.
    if (qlk::waybill::HoldsParcels(order.number)) return BatchNumberStep::Print;
    // A "KT" template counts as routed even when both destination fields are empty, so its orders
    // are not asked about.
    const bool routed = !order.destination.empty() || !order.destinationCode.empty() || t.numbo == "KT";
    if (kind != HeldNumber::Fitting || routed || providerMode == 4) return BatchNumberStep::Print;
    return BatchNumberStep::AskUnrouted;
}

namespace {

std::vector<std::string> OrderNosOf(const std::vector<NamedNumber>& named) {
    std::vector<std::string> orderNos;
    for (const NamedNumber& one : named) orderNos.push_back(one.orderNo);
    return orderNos;
}

}  // namespace

std::string UnroutedNumbersQuestion(std::size_t count, const std::vector<NamedNumber>& named) {
    // The single-order wording quotes the number, so it needs the entry itself and not just a
    // count of 1; with an empty list the general wording is used and nothing is indexed.
    if (count == 1 && named.size() == 1) return UnroutedNumberQuestion(named[0].orderNo, named[0].number);
    return std::to_string(count) + "个订单（" + NamedOrders(count, OrderNosOf(named), kQuestionOrdersNamed) +
           "）的单号没有分拣码和集包地，自有模板打印的面单上将没有这些信息。是否重新获取单号？服务给出新单号时原单号不再"
           "使用；选“否”按原单号打印。";
}

std::string ReplaceNumbersQuestion(std::size_t count, const std::vector<NamedNumber>& named,
                                   const std::string& templateName) {
    if (count == 1 && named.size() == 1) return ReplaceNumberQuestion(named[0].orderNo, named[0].number, templateName);
    return std::to_string(count) + "个订单（" + NamedOrders(count, OrderNosOf(named), kQuestionOrdersNamed) +
           "）已有单号，不是“" + templateName + "”的快递的单号。是否获取新单号替换原单号？替换后原单号不再使用。";
}

bool IsComponentTemplate(const std::string& templateFile, int providerMode, const ExpressTemplate& t, int printKind) {
    // A delivery note or a stock-up list needs no waybill: the own engine prints it whatever
    // waybill template the tab holds.
    return Contains(templateFile, "cn") || (printKind == 0 && t.group == "热敏" && (providerMode == 4 || t.zjid > 0));
}

bool IsFreightCourier(const std::string& courierCode) {
    // Codes are compared whole and case by case, so an unknown or empty code is no freight
    // courier.
    for (const char* code : {"HHTT", "DBL", "ANE", "YCWL", "YD", "KYSY"})
        if (courierCode == code) return true;
    return false;
}

bool SubscriptionCheckApplies(const ExpressTemplate& t, const std::string& shopCourier) {
    return !(t.numbo == "KT" && IsFreightCourier(shopCourier));
}

bool IsOwnEngineTemplate(const std::string& templateFile, int providerMode, const ExpressTemplate& t) {
    // This is not the exact opposite of IsComponentTemplate: with provider 4, a file without "cn"
    // whose group is neither 热敏 nor 多打 satisfies neither.
    return !Contains(templateFile, "cn") && (providerMode != 4 || t.group == "多打") &&
           (t.group != "热敏" || t.zjid == 0);
}

bool TemplateFileIsFetched(const std::string& templateFile, int providerMode, const ExpressTemplate& t) {
    // Stricter than IsOwnEngineTemplate about zjid, which must be 0 for every group: a template
    // that is not thermal but has zjid 7 can be rendered by the own engine, yet its file is not
    // fetched.
    return !Contains(templateFile, "cn") && (providerMode != 4 || t.group == "多打") && t.zjid == 0;
}

bool RefusedVirtualPrinter(int providerMode, const std::string& printer) {
    return providerMode == 4 && Contains(printer, "Document") && Contains(printer, "Writer");
}

bool RecipientMasked(const RecipientTexts& r) {
    return qlk::contents::FirstMaskedField(
               {.name = r.name, .mobile = r.mobile, .landline = r.phone, .detail = r.detail})
        .has_value();
}

namespace {

// What the own engine cannot print and the component templates can: the platform prints the
// recipient it keeps on its own waybill.
constexpr const char* kComponentPrintsIt = "打印组件的电子面单模板会印出平台保管的完整收件人，也可以改用它打印";

}  // namespace

std::string MaskedRecipientRefusal(const RecipientTexts& r) {
    // Every masked field at once, so the seller mends them in one go.
    const qlk::contents::RecipientFields singles[] = {
        {.name = r.name}, {.mobile = r.mobile}, {.landline = r.phone}, {.detail = r.detail}};
    std::string shown, captions;
    for (const auto& single : singles) {
        // FirstMaskedField gives one field at a time, so each probe has a single field filled and
        // the others empty; asking about the whole recipient would name just one of several.
        const std::optional<qlk::contents::MaskedField> field = qlk::contents::FirstMaskedField(single);
        if (!field) continue;
        // Taken before shown grows, so the first field found gets no separator in either list.
        const char* separator = shown.empty() ? "" : "、";
        shown += separator + field->caption + "“" + field->text + "”";
        captions += separator + field->caption;
    }
    // An empty result means no field is masked, so there is nothing to refuse.
    if (shown.empty()) return {};
    return "自有模板无法打印这个订单：" + shown + "是平台隐藏的内容，快递单上会照样印出星号，请在修改订单中填写完整的" +
           captions + "后再打印；" + kComponentPrintsIt + "这个订单！";
}

std::string MaskedOrdersRefusal(std::size_t masked, const std::vector<std::string>& named) {
    return "所选订单中有" + std::to_string(masked) + "个订单（" + NamedOrders(masked, named, kMaskedOrdersNamed) +
           "）的收件人是平台隐藏的内容，自有模板的快递单上会照样印出星号，本次没有打印。请在修改订单中填写完整的"
           "收件人信息，或取消勾选这些订单后再打印；" +
           kComponentPrintsIt + "这些订单！";
}

std::string BlankRecipientRefusal(const std::string& orderNo, const std::string& missing, bool fromPrintData) {
    return "订单" + orderNo + "的快递单上没有" + missing +
           "，本次没有打印，也没有标记为已打印。请在修改订单中填写完整的收件人信息" +
           (fromPrintData ? "，再取消这个订单的电子面单号，重新打印时会用新的收件人获取单号！" : "后再打印！");
}

bool UnlimitedNumbers(const std::string& courierName, const std::string& brandCode) {
    static const char* const kUncounted[] = {"顺丰",    "快捷", "宅急送", "EMS",  "邮政",   "邮政包裹",
                                             "EMS包裹", "跨越", "远成",   "九曳", "如风达", "壹米滴答"};
    // Tested before the names, so a freight account is counted even for a courier on the list.
    if (brandCode == "FW" || brandCode == "FOP") return false;
    for (const char* name : kUncounted)
        if (courierName == name) return true;
    return false;
}

std::vector<std::string> ParcelChoices(const std::string& numbers) {
    std::vector<std::string> choices{"全部"};
    // Trimming first keeps outer blanks from becoming empty choices: " A1 A2 " offers 全部, A1 and
    // A2.
    for (std::string& number : SplitAtBlanks(Trim(numbers))) choices.push_back(std::move(number));
    return choices;
}

bool ShipPromptDue(const ShipPromptCase& c) {
    // The first flag overrides everything, including promptTurnedOff; the other four conditions
    // must hold together.
    return c.promptAfterPrint || (c.orderCounts && c.newServiceShop && c.fromUnprintedTab && !c.promptTurnedOff);
}

std::optional<int> RowAfterRefresh(int recNo, int rowCount) {
    if (rowCount <= 1) return std::nullopt;
    return recNo < rowCount ? recNo : recNo - 1;
}

std::optional<int> OffsetUnits(const std::string& centimetres) {
    double value = 0;
    // The bound also protects the cast: below 100000 cm the result stays within 1,000,000,000
    // units, which a 32-bit int holds. Infinity and NaN are turned away before it.
    if (!TryStrToFloat(Trim(centimetres), value) || !std::isfinite(value) || std::fabs(value) >= 100000)
        return std::nullopt;
    // Two-decimal texts are not exact in binary: 0.15 would cut to 1499 without the rounding.
    return static_cast<int>(std::trunc(std::round(value * 10000 * 1e6) / 1e6));
}

// The way back shows two decimals, so 1500 gives "0.15" and 1234 gives "0.12"; units finer than a
// hundredth of a centimetre do not survive a round trip.
std::string OffsetCentimetres(int units) { return FormatFloat("0.00", static_cast<double>(units) * 0.0001); }

std::string SteppedOffset(const std::string& centimetres, double step) {
    double value = 0;
    // Resets the value after a failed parse, so the step starts from 0: "abc" with a step of 0.1
    // gives "0.10", and "0.20" gives "0.30".
    if (!TryStrToFloat(Trim(centimetres), value)) value = 0;
    return FormatFloat("0.00", value + step);
}

}  // namespace qlk::printing
