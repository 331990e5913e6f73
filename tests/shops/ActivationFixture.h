#pragma once
// The authorisation window confirmed as a user confirms it, against the fake platforms, and the
// account rows read back from the database file.
#include <map>
#include <string>
#include <vector>

#include "AuthorisationFixture.h"
#include "TemplateFixture.h"
#include "platform/net/Deploy.h"
#include "shops/Unit2.h"

namespace qlktest {

inline constexpr int kCouriersHidden = -1;
inline const std::string kPairA = "a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6";
inline const std::string kPairB = "b0c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5";
inline constexpr const char* kRouter = "/api/router";
inline constexpr const char* kLink = "/gateway/link.do";

using Row = std::map<std::string, std::string>;

// `row` with the columns of `changes` replaced or added.
inline Row With(Row row, const Row& changes) {
    for (const auto& [column, value] : changes) row[column] = value;
    return row;
}

class ActivationTest : public AuthorisationTest {
protected:
    // Starts the program with `rows` and the common template tabs `tabs`.
    void StartWith(const std::string& rows, const std::vector<std::string>& tabs = {}) {
        if (!tabs.empty()) {
            TIniFile settings(folder_.File("daviz.dba").string());
            for (size_t i = 0; i < tabs.size(); ++i) settings.WriteString("sec", "item" + std::to_string(i), tabs[i]);
            settings.WriteInteger("sec", "count", static_cast<int>(tabs.size()));
        }
        Start(rows);
        DeploySettings deploy = Deploy();
        deploy.SetValue("keys", "cainiao_link_secret", "link-secret");
        SetDeploy(deploy);
    }

    // The stored row of `name`, every column as text (NULL as ""); empty when there is none.
    Row Stored(const std::string& name) const {
        const std::vector<std::string> columns = ColumnsOf(folder_.OrderDb(), "tuser");
        const Rows rows = Query(folder_.OrderDb(), "select * from tuser where 用户名=?1", {name});
        Row row;
        if (rows.empty()) return row;
        for (size_t i = 0; i < columns.size(); ++i) row[columns[i]] = rows[0][i];
        return row;
    }
    int CountOf(const std::string& name) const {
        return std::stoi(Query(folder_.OrderDb(), "select count(*) from tuser where 用户名=?1", {name})[0][0]);
    }
    std::string StoredValue(const std::string& sql, const std::vector<std::string>& params = {}) const {
        const Rows rows = Query(folder_.OrderDb(), sql, params);
        return rows.empty() ? "<none>" : rows[0][0];
    }

    // The user chooses interface `item` (and the courier `courier`, or leaves the courier choice
    // hidden), has `code` in the code box and confirms; the messages shown take `answers` in turn,
    // one each (one OK by default). `fill` runs on the window first, `look` after the confirm.
    // True when the window closed.
    bool Confirm(int item, const std::string& code, int courier = kCouriersHidden,
                 const std::vector<int>& answers = {IDOK}, const std::function<void(TForm6&)>& fill = {},
                 const std::function<void(TForm6&)>& look = {}) {
        bool closed = false;
        ShowWindow([&](TForm6& w) {
            w.RadioGroup2->SetItemIndex(item);
            // Taobao codes are pasted, as from another browser.
            w.RadioGroup5->SetItemIndex(1);
            w.RadioGroup3->SetVisible(courier != kCouriersHidden);
            w.RadioGroup3->SetItemIndex(courier);
            if (fill) fill(w);
            w.Edit2->SetText(code);
            for (int answer : answers) Dialogs().AnswerMessage(answer);
            w.SpeedButton4->Click();
            closed = w.ModalResult() != mrNone;
            if (look) look(w);
        });
        return closed;
    }
    // The texts of the messages shown since the last call.
    std::vector<std::string> NewMessages() {
        const std::vector<std::string> all = Dialogs().MessageTexts();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    // The courier choice's item of `courier`.
    static int Courier(const std::string& courier) { return Form6->RadioGroup3->Items()->IndexOf(courier); }

    static std::vector<std::string> MainTabs() { return shopstest::TabsOf(*Form1->TabControl1); }
    static std::string CurrentTemplate() { return Form2->MemTableEh1->FieldByName("name")->AsString(); }

    size_t seen_ = 0;
};

}  // namespace qlktest
