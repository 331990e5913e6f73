#pragma once
// One order download run: the values it was started with, the state it keeps while it pages
// through a shop's orders, and what it asks of the window, which the download thread hands to the
// UI thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "download/domain/DownloadRules.h"
#include "download/domain/OrderRows.h"
#include "platform/data/Variant.h"
#include "platform/text/SysUtils.h"

namespace qlk::download {

// What the window holds when 下载 starts the run, taken on the UI thread.
struct DownloadSettings {
    // The shop list's current row.
    std::string shopUser;  // 用户名
    std::string shopType;  // type: TB, TM, PIN_DUO_DUO, ...
    std::string shopLb;    // lb: 全部 on the pseudo-shop 淘系店铺
    std::string selector;  // the shop selector's text
    StatusChoice status;
    std::string rangeStart, rangeEnd;  // "yyyy-MM-dd HH:mm:ss"
    int downloadMode = 1;              // 订单下载模式 index - 1
    std::string userAti;
    bool shortNames = false;  // 使用简称
    bool autoMerge = false;   // 订单自动合并
    std::filesystem::path orderFile;
};

// One pair of a Pinduoduo router request, in the order the method sends it.
struct RouterParam {
    std::string key;
    std::string value;
    bool escapePlus = false;  // sent with "%2B" for "+", signed as it stands
};

// The state of a run: the request it is at and what the last reply said.
struct DownloadRun {
    std::string RangeStart, RangeEnd;    // the user's range
    std::string WindowStart, WindowEnd;  // the refresh window of the shop in hand
    int DownloadPage = 1;
    int RetryCount = 0;  // failed requests of the shop in hand
    std::string ReplyText;
    int ReplyUtf8 = 0;  // 1 when the last reply came as UTF-8, 0 when as GBK
    std::string StatusArg, TypeArg;
    std::string RefundStatusParam;          // Pinduoduo's refund_status
    std::int64_t UnixFrom = 0, UnixTo = 0;  // Pinduoduo: the slice's start and the span's end
    int FirstTimeChanged = 0;               // the shop's firsttime is rewritten after its pages
    int WatermarkPending = 0;               // the shop's lasttime and down are rewritten after its pages
    int PagingPhase = 0;                    // 2 while a refresh's closed-orders request is due
    int DownloadCount = 0;                  // rows written for the shop in hand
    std::string ProgressText;
};

// A request that did not reach the service or got no reply: the run may try again.
class ERequestFailed : public Exception {
public:
    using Exception::Exception;
};

// A reply of the maker's server or the router as program text.
struct ServiceReply {
    std::string text;   // trimmed
    bool utf8 = false;  // it came as UTF-8 (else as GBK)
};
// Posts `body` to the service's `path`; raises ERequestFailed when the exchange fails.
using ServicePost = std::function<ServiceReply(const std::string& path, const std::string& body)>;
// A signed router request of `method` with the shop's `token`; raises ERequestFailed.
using RouterPost = std::function<ServiceReply(const std::string& method, const std::vector<RouterParam>& params,
                                              const std::string& token)>;

// The window's part of a run, each called from the download thread and done on the UI thread.
class DownloadHost {
public:
    virtual ~DownloadHost() = default;
    // ProgressText in the progress window's line.
    virtual void ShowProgress(const std::string& text) = 0;
    // The run's result in the progress window, with its OK button.
    virtual void ShowFinalProgress(const std::string& text) = 0;
    virtual void HideProgress() = 0;
    // The order list's search box back to 全部 and 查询.
    virtual void QueryAll() = 0;
    // 查询 alone.
    virtual void Query() = 0;
    // 店铺授权管理
    virtual void OpenShopManagement() = 0;
    // Makes `user` the shop list's current row and the selector's choice; ShopSess its token.
    virtual void SelectShop(const std::string& user) = 0;
    // 下载 or 刷新 on the download button; with `hint` its hint follows.
    virtual void SetDownloadButton(bool refresh, bool hint) = 0;
    // The order list's statement pieces, the time column and the search box.
    virtual void ApplyListFilters(const ListFilters& filters) = 0;
    // The line builder; with `shopGoods` the goods list is first reloaded with the shop's short
    // names (when they are used).
    virtual std::function<std::string(OrderRow& row)> LineContents(const std::string& shopType,
                                                                   const std::string& shopUser, bool shopGoods) = 0;
    // The contents of an order of several lines (its rows as written so far, head first) as a
    // merge composes them for its head row, after the line builder was taken.
    virtual std::function<std::string(const std::vector<OrderRow>& rows)> OrderContents() = 0;
    // Writes columns of the shop's row of tuser.
    virtual void WriteShop(const std::string& user, const std::map<std::string, Variant>& columns) = 0;
    // OrdersChanged 1 and the merge run; `messageAfter`, when not empty, is shown again once the
    // merge has closed the progress window.
    virtual void StartMerge(const std::string& messageAfter) = 0;
    // The download flags of the main window.
    virtual int FullDownloadStart() = 0;
    virtual void SetFullDownloadStart(int value) = 0;
    virtual int FullDownload() = 0;
    virtual void SetFullDownload(int value) = 0;
    // The server clock, Unix seconds of the server's zone.
    virtual std::int64_t ServerSeconds() = 0;
    // The program is ending: the run stops at its next step, quietly.
    virtual bool Stopping() = 0;
};

// The texts every run may end with.
inline constexpr const char* kNetworkFailure = "数据获取失败！请检查网络是否已连接？";
inline constexpr const char* kUnreadableReply = "结构错误或订单信息含有特殊字符需要处理！";
inline constexpr const char* kUnknownStatus = "状态设置错误！";
inline constexpr const char* kRunFailed = "订单下载出错，已停止！";

}  // namespace qlk::download
