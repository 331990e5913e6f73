#include "shops/TemplateEnabling.h"

#include <algorithm>
#include <initializer_list>

#include "core/Unit1.h"
#include "platform/data/SameRow.h"
#include "shops/Unit2.h"
#include "shops/domain/ShopTable.h"
#include "shops/domain/TemplateCatalogue.h"

namespace qlk::shops {

namespace {

bool OneOf(const std::string& text, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == name; });
}

std::string CurrentColumn(const char* column) { return Form2->MemTableEh1->FieldByName(column)->AsString(); }

bool LocateTemplate(const std::string& id) {
    return !id.empty() && Form2->MemTableEh1->Locate("id", Variant(id), Form1->LocateOpts);
}

// Moves the current template's name to the front of the template window's tabs. False when it
// was skipped: a name that is the only tab stays where it is.
bool PromoteCurrentTemplate() {
    TForm2& window = *Form2;
    CommonList list{window.TabControl1->Tabs()->ToVector(), window.TabControl1->TabIndex()};
    if (!PromoteCommon(list, CurrentColumn("name"))) return false;
    window.TabControl1->Tabs()->Assign(list.names);
    window.TabControl1->SetTabIndex(list.current);
    window.FitTabStrip();
    return true;
}

// Every template's index becomes its position among the tabs, in the window's copy and in report.
void RenumberTemplates() {
    TMemTableEh& templates = *Form2->MemTableEh1;
    TADOQuery& stored = *Form2->ADOQuery1;
    const std::vector<std::string> tabs = Form2->TabControl1->Tabs()->ToVector();
    for (templates.First(); !templates.Eof(); templates.Next()) {
        const int index = CommonPosition(tabs, templates.FieldByName("name")->AsString());
        templates.Edit();
        templates.FieldByName("index")->SetAsInteger(index);
        templates.Post();
        if (!qlk::data::LocateSameRow(stored, templates, "name")) continue;
        stored.Edit();
        stored.FieldByName("index")->SetAsInteger(index);
        stored.Post();
    }
}

}  // namespace

void EnableTemplatesByCourier(const std::string& courier) {
    TForm2& window = *Form2;
    if (!window.MemTableEh1->Active()) return;
    const std::string id = DefaultPddTemplateId(*Form1->ADOConnection2, courier);
    if (!LocateTemplate(id)) return;
    const int defaultRow = window.MemTableEh1->RecNo();
    bool promoted = PromoteCurrentTemplate();
    if (OneOf(courier, {"极兔(百世)", "申通", "圆通", "中通", "韵达", "德邦", "天天"}) ||
        OneOf(CurrentColumn("gname"), {"邮政包裹", "宅急送"})) {
        if (!LocateTemplate(id.substr(0, id.size() - 1) + "-1")) window.MemTableEh1->SetRecNo(defaultRow);
        promoted = PromoteCurrentTemplate() || promoted;
    }
    if (!promoted) return;
    RenumberTemplates();
    window.MemTableEh1->SetRecNo(defaultRow);
    window.CopyTabsToMainWindow();
}

void EnableTemplatesByCodeList(const std::vector<std::string>& codes, const std::string& marker) {
    TForm2& window = *Form2;
    if (!window.MemTableEh1->Active()) return;
    const int startRow = window.MemTableEh1->RecNo();
    for (const std::string& code : codes) {
        if (code.empty()) continue;
        MarkCourierTemplates(*Form1->ADOConnection2, code, marker);
        // The statement changed markers and codes: the window's copy reads them again.
        window.ReloadTemplates();
        const std::string id = DefaultThermalTemplateId(*Form1->ADOConnection2, code);
        if (!LocateTemplate(id)) continue;
        bool promoted = PromoteCurrentTemplate();
        // A companion that is missing moves nothing: the default went in front already.
        if (OneOf(CurrentColumn("gname"),
                  {"极兔(百世)", "圆通", "申通", "中通", "韵达", "德邦", "天天", "邮政包裹", "宅急送"}) &&
            LocateTemplate(id.substr(0, id.size() - 1) + "cn-1"))
            promoted = PromoteCurrentTemplate() || promoted;
        if (promoted) RenumberTemplates();
    }
    if (startRow > 0 && startRow <= window.MemTableEh1->RecordCount()) window.MemTableEh1->SetRecNo(startRow);
    window.CopyTabsToMainWindow();
}

}  // namespace qlk::shops
