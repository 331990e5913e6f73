#pragma once
// The program started on a fresh program folder with the seeded template catalogue, for the
// template windows' tests.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "platform/printengine/PrintEngine.h"
#include "core/Unit16.h"
#include "shops/Unit2.h"

namespace shopstest {

inline std::vector<std::string> TabsOf(TTabControl& tabs) {
    std::vector<std::string> names;
    for (int i = 0; i < tabs.Tabs()->Count(); ++i) names.push_back(tabs.Tabs()->Strings(i));
    return names;
}

class TemplateWindow : public ::testing::Test {
protected:
    // Saves `common` as the common list (with the positions of the templates, as a confirm
    // leaves them), then starts the program.
    void Start(const std::vector<std::string>& common = {}) {
        if (!common.empty()) {
            TIniFile ini(Settings());
            for (size_t i = 0; i < common.size(); ++i) {
                ini.WriteString("sec", "item" + std::to_string(i), common[i]);
                qlktest::Query(folder_.OrderDb(), "update report set \"index\"=?1 where name=?2",
                               {std::to_string(i), common[i]});
            }
            ini.WriteInteger("sec", "count", static_cast<int>(common.size()));
        }
        program_.Start();
    }
    std::string Settings() const { return folder_.File("daviz.dba").string(); }
    // The user clicks the template's row in the window's grid.
    void Choose(const std::string& name) {
        ASSERT_TRUE(Form2->MemTableEh1->Locate("name", Variant(name))) << name;
        Form2->DBGridEh1CellClick(Form2->DBGridEh1->Columns()->Items(0));
    }
    std::string Current() const { return Form2->MemTableEh1->FieldByName("name")->AsString(); }
    std::string Stored(const std::string& sql, const std::vector<std::string>& params = {}) const {
        qlktest::Rows rows = qlktest::Query(folder_.OrderDb(), sql, params);
        return rows.empty() ? "<none>" : rows[0][0];
    }
    void SetAccount(const std::string& type, const std::string& sess) {
        Form1->ADOTable1->Edit();
        Form1->ADOTable1->FieldByName("type")->SetAsString(type);
        Form1->ADOTable1->FieldByName("sess")->SetAsString(sess);
        Form1->ADOTable1->Post();
    }
    // Lists every order of the working file in the order grid, in id order.
    void ListAllOrders() {
        Form1->ADOQuery1->Close();
        Form1->ADOQuery1->SQL()->SetText("select * from shou order by id");
        Form1->ADOQuery1->Open();
        Form1->MemTableEh1->Close();
        Form1->MemTableEh1->Open();
    }
    const std::vector<RecordingPrintEngine::Call>& EngineCalls() const {
        return dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine).Calls();
    }
    std::string FileText(const std::string& relative) const {
        std::ifstream in(folder_.File(relative), std::ios::binary);
        if (!in) return "<missing>";
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void WriteFile(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories(folder_.File(relative).parent_path());
        std::ofstream(folder_.File(relative), std::ios::binary) << text;
    }
    std::vector<std::string> Messages() { return program_.Dialogs().MessageTexts(); }

    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

}  // namespace shopstest
