#pragma once
// The merge run over the order file: same-recipient orders gathered under one order key, then
// the package-contents text of every row marked "-". It works on its own connection to the
// file and on plain values taken from the window beforehand, so it can run on a worker thread;
// the window work around it (progress, the closing refresh) belongs to its callers.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "contents/domain/Contents.h"
#include "platform/data/SqlFragment.h"

namespace qlk::contents {

// What the run reads of the window, taken on the UI thread before it starts.
struct MergeSettings {
    std::filesystem::path orderFile;
    int ordersChanged = 0;
    bool autoMerge = false;       // 订单自动合并
    bool includePrinted = false;  // 合并已打印快递单
    bool waitingList = false;     // the status picker shows its first item or 货到付款
    bool taobaoShop = false;      // the current shop's orders keep their buyers apart
    SqlFragment timeFilter;
    SqlFragment orderBy;
    int listRows = 0;  // rows of the order list when the run started
    // The orders a save wrote (their tids): the merge pass looks only at their recipients' groups.
    // Empty: at every group of the window.
    std::vector<std::string> onlyOrders;
    ContentsOptions options;
    GoodsCatalogue catalogue;
};

// A recipient as the group statement gives it; "" for a column without a value.
struct RecipientKey {
    Variant nick, name, mobile, phone, address;
};
// The lines of the recipient `key` within `scope` (the window, status and print condition),
// those with a refund first; `byBuyer` keeps the buyers apart.
SqlFragment RecipientLinesStatement(const SqlFragment& scope, const RecipientKey& key, bool byBuyer);
// The rows of the window marked for new contents, in list order.
SqlFragment ContentsRowsStatement(const SqlFragment& timeFilter, const SqlFragment& orderBy);

// Progress texts in the order they appear; `left` is the label's left at 96 pixels per inch.
using MergeProgress = std::function<void(const std::string& text, int left)>;

// p = trunc(i * (100 / n) + 1) in single precision, at most 100.
int MergePercent(int done, int count);

struct MergeOutcome {
    bool mergePassRan = false;
    int groups = 0;           // groups the group statement found
    int mergedGroups = 0;     // groups written as merged orders
    int lastGroupLines = -1;  // lines the last group's line statement found
    bool contentsPassRan = false;
    int contentsRows = 0;
    bool stopped = false;  // a stop request ended it between groups or before the contents pass
};

class MergeRun {
public:
    // `stop` is read between groups: the group being written is finished first.
    MergeRun(const MergeSettings& settings, MergeProgress progress, const std::atomic<bool>* stop = nullptr);

    bool MergePassWanted() const;
    // Merges each group in a transaction of its own; a failing group is rolled back and ends the
    // pass by raising, the groups before it stay merged.
    void MergePass(MergeOutcome& outcome);
    // Whether the contents pass follows what the merge pass did.
    bool ContentsPassWanted(const MergeOutcome& outcome) const;
    // Builds 品名, 规格 and 内件信息 of the rows marked "-" in one transaction.
    void ContentsPass(MergeOutcome& outcome);
    // A run cut off before its contents pass left orders marked "-" outside any list window: their
    // lines are composed again, whole orders, whatever the list shows. Returns the rows written.
    int RebuildCutOffContents();

private:
    bool Stopping() const { return stop_ && stop_->load(); }
    void Report(const std::string& text, int left) const;
    // Composes and stores the rows `select` gives (id first, then the contents columns), in order.
    int ComposeAndStore(const SqlFragment& select, const char* progressText, int left);

    MergeSettings settings_;
    MergeProgress progress_;
    const std::atomic<bool>* stop_;
};

}  // namespace qlk::contents
