#pragma once
// The rules both order downloads share: what the status box asks of the platform, the order
// list a download leaves behind, the watermark and the token's age.
#include <cstdint>
#include <string>

#include "platform/data/SqlFragment.h"
#include "platform/text/SysUtils.h"

namespace qlk::download {

enum class Platform { Taobao, Pinduoduo };

// The status box as a download reads it: item index (0 is 等待发货) and text (退款中 and 全部 are
// typed, not listed).
struct StatusChoice {
    int index = 0;
    std::string text;
    // 等待发货 and 退款中 move the shop's watermark.
    bool Waiting() const { return index == 0 || text == "退款中"; }
};

enum class StatusVerdict {
    Download,
    Unsupported,  // "拼多多订单暂不支持！"
    Unknown,      // "状态设置错误！"
};

// The status and type the platform is asked for.
struct StatusRequest {
    StatusVerdict verdict = StatusVerdict::Unknown;
    std::string status;
    std::string type;  // "cod" for 货到付款 at Taobao, otherwise empty
};
StatusRequest RequestedStatus(Platform platform, const StatusChoice& status);

// The order list a download leaves for the list to show.
struct ListFilters {
    SqlFragment timeFilter;    // without a leading " and "
    SqlFragment statusFilter;  // the status clause and the shop clause, each from " and "
    std::string timeField;     // the grid's fourth column: paytime or creatime
    std::string timeTitle;     // its title: 时间 or 创建时间
};
// `selector` is the shop selector's text (admin, 淘系店铺 or a shop name); the range texts are
// "yyyy-MM-dd HH:mm:ss". Only for a status the platform serves.
ListFilters ComposeListFilters(Platform platform, const StatusChoice& status, const std::string& selector,
                               const std::string& rangeStart, const std::string& rangeEnd);

// "yyyy-MM-dd hh:mm:00" or, for the range end, ":59".
std::string RangeText(TDateTime date, const std::string& hour, const std::string& minute, bool end);

// The shop's next watermark: the window's end less the overlap the platform's orders need (less
// more on 11 November, when orders change late).
std::string NextWatermark(Platform platform, const std::string& windowEnd);

// Whether a Taobao token authorised or renewed at `retime` is renewed before its orders are asked
// for; an unreadable time counts as old.
bool TokenRenewalDue(const std::string& retime, TDateTime now);

// Whether the watermark `lasttime` lies before `rangeEnd`; a shop without one (or with one that
// cannot be read) has not been downloaded up to any point.
bool WatermarkBefore(const std::string& lasttime, const std::string& rangeEnd);

// `statement` with the first bound value that begins with the day `fromDay` beginning with `toDay`
// instead: the list's start day moved, every other value kept.
SqlFragment WithDayReplaced(const SqlFragment& statement, const std::string& fromDay, const std::string& toDay);

// Progress line of a shop's run.
std::string ProgressLine(const std::string& shop, int count);

}  // namespace qlk::download
