/*
 * Holds the download rules as lookups and date arithmetic without any window or database access.
 * Two tables, one per platform, give for a status text both the request values and the clause and
 * time column of the list shown afterwards; RequestedStatus and ComposeListFilters read them
 * through FindStatus, so request and list follow the same row. The time rules work on text dates,
 * and a stored time that cannot be read counts as due for renewal or download.
 */
#include "download/domain/DownloadRules.h"

#include <map>

namespace qlk::download {

namespace {

// Each clause starts with " and " so that it can be appended as it stands; an empty one restricts
// nothing.
struct StatusRow {
    const char* status;
    const char* type;
    const char* clause;
    bool byPayTime;
};

// The listed statuses and the typed ones, by their texts; 等待发货 is also its item index.
const std::map<std::string, StatusRow>& TaobaoStatuses() {
    // 退款中 asks the platform for the same status as 等待发货; only the list clause narrows it to
    // refunds.
    static const std::map<std::string, StatusRow> rows = {
        {"等待发货", {"WAIT_SELLER_SEND_GOODS", "", " and statu='等待发货'", true}},
        {"退款中", {"WAIT_SELLER_SEND_GOODS", "", " and statu='等待发货' and 退款 like '已%'", true}},
        {"已发货", {"WAIT_BUYER_CONFIRM_GOODS", "", " and statu='已发货'", false}},
        {"待付款", {"ALL_WAIT_PAY", "", " and statu='待付款'", false}},
        {"已成功", {"TRADE_FINISHED", "", " and statu='已成功'", false}},
        {"货到付款", {"WAIT_SELLER_SEND_GOODS", "cod", " and statu='等待发货' and type='cod'", false}},
        {"已关闭", {"ALL_CLOSED", "", " and statu='已关闭'", false}},
        {"全部", {"", "", "", false}},
    };
    return rows;
}

const std::map<std::string, StatusRow>& PddStatuses() {
    static const std::map<std::string, StatusRow> rows = {
        {"等待发货", {"1", "", " and statu='等待发货'", true}},
        {"退款中", {"1", "", " and statu='等待发货' and 退款 like '已%'", true}},
        {"已发货", {"2", "", " and statu='已发货'", true}},
        {"已成功", {"3", "", " and statu='已成功'", true}},
        {"全部", {"", "", "", true}},
    };
    return rows;
}

const StatusRow* FindStatus(Platform platform, const StatusChoice& status) {
    const auto& rows = platform == Platform::Taobao ? TaobaoStatuses() : PddStatuses();
    // Index 0 wins over whatever text the box holds. The pointer returned leads into a static
    // table and stays valid.
    auto found = rows.find(status.index == 0 ? std::string("等待发货") : status.text);
    return found == rows.end() ? nullptr : &found->second;
}

SqlFragment ShopClause(const std::string& selector) {
    if (selector == "admin") return " and 店铺 is null";
    if (selector == "淘系店铺") return " and (channel='TB' or channel='TM')";
    // Only a real shop name is bound as a value; the two special selectors become fixed
    // conditions.
    return " and 店铺=" + SqlFragment::Value(selector);
}

}  // namespace

StatusRequest RequestedStatus(Platform platform, const StatusChoice& status) {
    if (const StatusRow* row = FindStatus(platform, status)) return {StatusVerdict::Download, row->status, row->type};
    const bool elsewhereOnly = status.text == "待付款" || status.text == "货到付款" || status.text == "已关闭";
    if (platform == Platform::Pinduoduo && elsewhereOnly) return {StatusVerdict::Unsupported, "", ""};
    return {StatusVerdict::Unknown, "", ""};
}

ListFilters ComposeListFilters(Platform platform, const StatusChoice& status, const std::string& selector,
                               const std::string& rangeStart, const std::string& rangeEnd) {
    ListFilters filters;
    const StatusRow* row = FindStatus(platform, status);
    // A status without a row still gets a time filter, but its statusFilter stays empty, shop
    // clause included.
    const bool byPayTime = row ? row->byPayTime : platform == Platform::Pinduoduo || status.Waiting();
    const char* column = byPayTime ? "pay_time" : "creatime";
    filters.timeFilter = SqlFragment(column) + ">=" + SqlFragment::Value(rangeStart) + " and " + SqlFragment(column) +
                         "<=" + SqlFragment::Value(rangeEnd);
    // The grid's field is spelt paytime, the statement's column pay_time.
    filters.timeField = byPayTime ? "paytime" : "creatime";
    filters.timeTitle = byPayTime ? "时间" : "创建时间";
    if (row) filters.statusFilter = SqlFragment(row->clause) + ShopClause(selector);
    return filters;
}

std::string RangeText(TDateTime date, const std::string& hour, const std::string& minute, bool end) {
    // The end takes second 59 because the range is compared with "<=": 10:05 then covers orders up
    // to 10:05:59.
    return FormatDateTime("yyyy-MM-dd", date) + " " + hour + ":" + minute + (end ? ":59" : ":00");
}

std::string NextWatermark(Platform platform, const std::string& windowEnd) {
    // Characters 5 to 9 are the month and day. A Taobao window ending 2024-11-11 12:00:00 gives
    // 11:30:00, on another day 11:50:00; the length test keeps compare within the text.
    const bool singlesDay = windowEnd.size() >= 10 && windowEnd.compare(5, 5, "11-11") == 0;
    const int back = platform == Platform::Taobao ? (singlesDay ? 30 : 10) : (singlesDay ? 10 : 3);
    return DateTimeToText(IncMinute(TextToDateTime(windowEnd), -back));
}

bool TokenRenewalDue(const std::string& retime, TDateTime now) {
    TDateTime renewed;
    try {
        renewed = TextToDateTime(Trim(retime));
    } catch (const EConvertError&) {
        return true;
    }
    // 4290 minutes are 71.5 hours, half an hour short of three days.
    return MinutesBetween(now, renewed) > 4290;
}

bool WatermarkBefore(const std::string& lasttime, const std::string& rangeEnd) {
    try {
        // Equal times are not before. An unreadable rangeEnd also ends in the catch and gives
        // true.
        return TextToDateTime(Trim(lasttime)).Val < TextToDateTime(rangeEnd).Val;
    } catch (const EConvertError&) {
        return true;
    }
}

SqlFragment WithDayReplaced(const SqlFragment& statement, const std::string& fromDay, const std::string& toDay) {
    std::vector<Variant> values = statement.Values();
    for (Variant& value : values) {
        if (value.IsText() && value.Text().starts_with(fromDay)) {
            value = Variant(toDay + value.Text().substr(fromDay.size()));
            // Stopping at the first match matters for a one-day range, where start and end begin
            // with the same day and only the start may move.
            break;
        }
    }
    return SqlFragment(statement.Text(), std::move(values));
}

std::string ProgressLine(const std::string& shop, int count) {
    return shop + "-已下载及更新验证订单数量：" + std::to_string(count);
}

}  // namespace qlk::download
