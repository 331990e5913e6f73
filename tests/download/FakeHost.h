/*
 * Stands in for the window while a run works, so a test can read afterwards what the run asked of
 * it. Texts, chosen shops and merge messages pile up in call order, refresh calls are counted, and
 * settings keep the last value given. The full-download numbers work both ways: a test sets them
 * beforehand and the run may overwrite them. The fields have no lock, so read them once the run
 * has finished.
 */
#pragma once
// The window's side of a download run, recorded instead of done, for the runs' plain unit tests.
// Its server clock stands at 2023-12-11 16:00:00 unless a test moves it.
#include <map>
#include <string>
#include <vector>

#include "download/domain/DownloadRun.h"

namespace downloadtest {

struct FakeHost : qlk::download::DownloadHost {
    void ShowProgress(const std::string& text) override { progress.push_back(text); }
    void ShowFinalProgress(const std::string& text) override { finals.push_back(text); }
    void HideProgress() override { ++hides; }
    void QueryAll() override { ++queriesAll; }
    void Query() override { ++queries; }
    void OpenShopManagement() override { ++shopManagement; }
    void SelectShop(const std::string& user) override { selected.push_back(user); }
    void SetDownloadButton(bool refresh, bool) override { refreshCaption = refresh; }
    void ApplyListFilters(const qlk::download::ListFilters& applied) override { filters = applied; }
    std::function<std::string(qlk::download::OrderRow&)> LineContents(const std::string&, const std::string&,
                                                                      bool) override {
        return [](qlk::download::OrderRow& row) { return row.Text("品名"); };
    }
    std::function<std::string(const std::vector<qlk::download::OrderRow>&)> OrderContents() override {
        return [](const std::vector<qlk::download::OrderRow>& rows) {
            std::string text;
            // Rows 杯 and 碗 give 杯+碗; an empty list gives an empty text.
            for (const qlk::download::OrderRow& row : rows) text += (text.empty() ? "" : "+") + row.Text("品名");
            return text;
        };
    }
    void WriteShop(const std::string& user, const std::map<std::string, Variant>& columns) override {
        // Columns of several calls gather in one map, and a later write of the same shop and
        // column replaces the earlier one.
        for (const auto& [column, value] : columns) shopWrites[user + "." + column] = value.ToString();
    }
    void StartMerge(const std::string& message) override { merges.push_back(message); }
    int FullDownloadStart() override { return fullStart; }
    void SetFullDownloadStart(int value) override { fullStart = value; }
    int FullDownload() override { return full; }
    void SetFullDownload(int value) override { full = value; }
    std::int64_t ServerSeconds() override { return now; }
    bool Stopping() override { return false; }

    std::vector<std::string> progress, finals, selected, merges;
    int hides = 0, queriesAll = 0, queries = 0, shopManagement = 0;
    bool refreshCaption = false;
    qlk::download::ListFilters filters;
    std::map<std::string, std::string> shopWrites;  // "user.column" to the text written
    int fullStart = 1, full = 1;
    // Wall clock counted as if it were UTC: 19702 days make 1702252800, and 57600 seconds more
    // make 16:00. True epoch seconds would be 28800 fewer.
    std::int64_t now = 1702310400;  // 2023-12-11 16:00:00 in the server's zone
};

}  // namespace downloadtest
