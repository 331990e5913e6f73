// The courier choices and the sender panel of the authorisation window: the address boxes with
// the province picker and the city and district lists read from the region table on demand.
#include <array>
#include <initializer_list>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "platform/data/SqlFragment.h"
#include "shops/Unit6.h"
#include "shops/domain/ShopTable.h"

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// Builds the courier groups and the sender panel, then keeps province, city and district
// consistent while the user edits them. The province comes from a picker of labels or is typed;
// changing it empties the two lists below, and an empty list is what makes a drop-down query the
// region table again. PrevProvinceText holds the province as it was before an edit, so picking the
// same one again leaves city and district alone.
constexpr TColor kPlaceholderGrey = 10658466;  // RGB(162, 162, 162)

// One clickable label of the picker. The caption is the short text shown, while province is the
// full name that goes into the box and is matched against the region table, so it must be spelled
// as the table spells it.
struct ProvinceLabel {
    const char* name;
    const char* caption;
    const char* province;
    bool municipality;  // the city box takes the province's name and the districts load at once
};

struct PickerRow {
    const char* letters;
    // Six is also what the width allows: labels start at 64 and step by 54, so the sixth ends at
    // 384 in a panel 393 wide.
    std::array<ProvinceLabel, 6> labels;  // unused places have no name
};

// No label for 甘肃: that province is typed.
const PickerRow kPickerRows[] = {
    {"A B C F",
     {{{"Label28", "安徽", "安徽省", false},
       {"Label29", "北京", "北京市", true},
       {"Label30", "重庆", "重庆市", true},
       {"Label33", "福建", "福建省", false}}}},
    {"G",
     {{{"Label21", "广东", "广东省", false},
       {"Label22", "广西", "广西壮族自治区", false},
       {"Label23", "贵州", "贵州省", false}}}},
    {"H",
     {{{"Label8", "黑龙江", "黑龙江省", false},
       {"Label9", "河北", "河北省", false},
       {"Label10", "河南", "河南省", false},
       {"Label11", "湖北", "湖北省", false},
       {"Label12", "湖南", "湖南省", false},
       {"Label13", "海南", "海南省", false}}}},
    {"J L N",
     {{{"Label25", "吉林", "吉林省", false},
       {"Label35", "江苏", "江苏省", false},
       {"Label26", "江西", "江西省", false},
       {"Label42", "辽宁", "辽宁省", false},
       {"Label31", "内蒙古", "内蒙古自治区", false},
       {"Label32", "宁夏", "宁夏回族自治区", false}}}},
    {"S Q",
     {{{"Label15", "上海", "上海市", true},
       {"Label18", "山东", "山东省", false},
       {"Label16", "山西", "山西省", false},
       {"Label17", "陕西", "陕西省", false},
       {"Label19", "四川", "四川省", false},
       {"Label37", "青海", "青海省", false}}}},
    {"T X Y Z",
     {{{"Label34", "天津", "天津市", true},
       {"Label38", "新疆", "新疆维吾尔自治区", false},
       {"Label39", "西藏", "西藏自治区", false},
       {"Label41", "云南", "云南省", false},
       {"Label40", "浙江", "浙江省", false}}}},
};

// Appends the non-empty first column of `select` to `items`, in query order.
void AppendRegions(TStrings& items, const SqlFragment& select) {
    for (const std::string& region : qlk::shops::RegionNames(*Form1->ADOConnection2, select)) items.Add(region);
}

// The city is passed as the value for the placeholder and not joined into the SQL text.
SqlFragment DistrictsOf(const std::string& city) { return SqlFragment("select 地区 from code where 城市=?", {city}); }

}  // namespace

// Containers are created before the controls placed in them: Panel9 holds the sender boxes, and
// Panel8, the province picker, sits in Panel5. Event handlers are attached at the end, when the
// controls they use exist.
void TForm6::BuildSenderPanel() {
    RadioGroup3 =
        PlaceCaptioned<TRadioGroup>(this, Panel7, "RadioGroup3", "选择快递（授权开通电子面单）", 10, 0, 700, 78);
    // The captions also serve as values: AddChosenCourierCode compares two of them,
    // RadioGroup3Click looks for the last one, and the others are passed on as courier names.
    // Rewording one here means changing those places too.
    RadioGroup3->Items()->Assign(std::vector<std::string>{
        "EMS",  "邮政", "邮政包裹", "顺丰",     "中通", "圆通", "极兔(百世)", "极兔",     "韵达",     "韵达快运",
        "申通", "天天", "德邦",     "优速",     "安能", "快捷", "宅急送",     "壹米滴答", "京广速递", "D速物流",
        "联邦", "跨越", "顺心捷达", "天地华宇", "速尔", "远成", "九曵",       "其它"});
    RadioGroup3->SetColumns(7);
    RadioGroup4 = PlaceCaptioned<TRadioGroup>(this, Panel7, "RadioGroup4", "免审直接使用电子面单", 715, 0, 288, 78);
    RadioGroup4->Items()->Assign(std::vector<std::string>{"顺丰", "快捷", "邮政", "邮政包裹"});
    RadioGroup4->SetColumns(2);

    Panel9 = Place<TPanel>(this, Panel7, "Panel9", 10, 80, 993, 330);
    Panel9->SetBevelOuter(bvNone);
    Label64 = PlaceHidden<TLabel>(this, Panel9, "Label64", 10, 4, 970, 18);
    Label64->SetCaption(
        "请录入寄件信息，此处信息是快递单上显示的信息，如不录入地址默认使用网上在线申请时填写的信息，可以与申请时不一致。");
    Label64->Font()->SetColor(clRed);
    // Left and top belong to the label; the edit or combo box starts 72 further right on the same
    // row.
    struct Box {
        const char* label;
        const char* name;
        int left, top, width;
    };
    // Places a right-aligned label and its box together. For ComboBox2, left 220 puts the label at
    // 220 to 290 and the box at 292 to 412, clear of the next pair at 430. The label is named
    // after the box unless a name is given, and placed hands it back when later code needs it, as
    // HideBranchBoxes needs Label54.
    auto labelled = [this](const Box& b, auto* box, const char* labelName = nullptr, TLabel** placed = nullptr) {
        const std::string name = labelName ? labelName : std::string("Label") + b.name;
        TLabel* label = PlaceCaptioned<TLabel>(this, Panel9, name.c_str(), b.label, b.left, b.top + 4, 70, 18);
        label->SetAlignment(taRightJustify);
        if (placed) *placed = label;
        box->SetName(b.name);
        box->SetParent(Panel9);
        box->SetBounds(s(b.left + 72), s(b.top), s(b.width), s(24));
        return box;
    };
    // Adds only the red star, with no check behind it. It goes just right of the box: the sender
    // box ends at 202 and its star is at 205.
    auto required = [this](const char* name, int left, int top) {
        PlaceCaptioned<TLabel>(this, Panel9, name, "*", left, top + 4, 10, 18)->Font()->SetColor(clRed);
    };
    ComboBox1 = labelled({"省：", "ComboBox1", 10, 30, 120}, new TComboBox(this));
    ComboBox2 = labelled({"市：", "ComboBox2", 220, 30, 120}, new TComboBox(this));
    ComboBox3 = labelled({"区县：", "ComboBox3", 430, 30, 120}, new TComboBox(this));
    ComboBox2->SetDropDownCount(20);
    ComboBox3->SetDropDownCount(20);
    Edit10 = labelled({"乡镇：", "Edit10", 640, 30, 200}, new TEdit(this));
    Edit3 = labelled({"具体地址：", "Edit3", 10, 62, 620}, new TEdit(this));
    Edit4 = labelled({"寄件人：", "Edit4", 10, 94, 120}, new TEdit(this));
    required("LabelRequiredSender", 205, 94);
    Edit5 = labelled({"手机：", "Edit5", 220, 94, 120}, new TEdit(this));
    required("LabelRequiredMobile", 415, 94);
    Edit6 = labelled({"固话：", "Edit6", 430, 94, 120}, new TEdit(this));
    Edit9 = labelled({"快递网点：", "Edit9", 10, 126, 200}, new TEdit(this), "Label54", &Label54);
    // The grey is also a state: Edit9Enter takes it to mean the user has not yet entered the box.
    Edit9->Font()->SetColor(kPlaceholderGrey);
    Label56 = PlaceCaptioned<TLabel>(this, Panel9, "Label56", "快递网点系统内显示的正式名称或编号", 290, 130, 300, 18);
    Label56->Font()->SetColor(clGray);

    Label52 = PlaceHidden<TLabel>(this, Panel9, "Label52", 10, 162, 80, 18);
    Label52->SetCaption("客户编码：");
    Edit7 = PlaceHidden<TEdit>(this, Panel9, "Edit7", 90, 158, 200, 24);
    Label53 = PlaceHidden<TLabel>(this, Panel9, "Label53", 300, 162, 80, 18);
    Label53->SetCaption("密码：");
    Edit8 = PlaceHidden<TEdit>(this, Panel9, "Edit8", 380, 158, 200, 24);
    Label55 = PlaceHidden<TLabel>(this, Panel9, "Label55", 600, 162, 220, 18);
    Label55->SetCaption("点此查看获取客户编码和密码流程");
    Label55->Font()->SetColor(clBlue);
    Label55->Font()->SetStyle(fsUnderline);

    Panel10 = Place<TPanel>(this, Panel9, "Panel10", 82, 196, 139, 36);
    Panel10->SetBevelOuter(bvNone);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, Panel10, "SpeedButton1", "在线申请", 0, 0, 110, 36);

    Panel8 = PlaceHidden<TPanel>(this, Panel5, "Panel8", 199, 136, 393, 177);
    Panel8->SetColor(clWhite);
    SpeedButton25 = PlaceCaptioned<TSpeedButton>(this, Panel8, "SpeedButton25", "×", 369, 1, 23, 22);
    SpeedButton25->SetFlat(true);
    // Six rows, 25 apart, start here, so the last is at 151 and ends at 169 within the panel's
    // 177. A seventh row needs a taller panel.
    int top = 26;
    for (const PickerRow& row : kPickerRows) {
        PlaceCaptioned<TLabel>(this, Panel8, (std::string("LabelRow") + row.letters).c_str(), row.letters, 6, top, 56,
                               18)
            ->Font()
            ->SetStyle(fsBold);
        int left = 64;
        for (const ProvinceLabel& p : row.labels) {
            // Places left out of the table are zero-initialised, so a null name marks the unused
            // ones.
            if (!p.name) continue;
            TLabel* label = PlaceCaptioned<TLabel>(this, Panel8, p.name, p.caption, left, top, 50, 18);
            label->Font()->SetColor(clBlue);
            label->SetCursor(crHandPoint);
            // Captures p by reference, which stays valid only because kPickerRows has static
            // storage; a local table would leave the handler with a dangling reference.
            label->OnClick = [this, &p](TObject*) { ProvinceLabelClick(p.province, p.municipality); };
            left += 54;
        }
        top += 25;
    }

    ComboBox1->OnEnter = [this](TObject* s) { ComboBox1Enter(s); };
    ComboBox1->OnDropDown = [this](TObject* s) { ComboBox1DropDown(s); };
    ComboBox1->OnCloseUp = [this](TObject* s) { ComboBox1CloseUp(s); };
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    ComboBox2->OnDropDown = [this](TObject* s) { ComboBox2DropDown(s); };
    ComboBox2->OnCloseUp = [this](TObject* s) { ComboBox2CloseUp(s); };
    ComboBox2->OnChange = [this](TObject* s) { ComboBox2Change(s); };
    ComboBox3->OnDropDown = [this](TObject* s) { ComboBox3DropDown(s); };
    SpeedButton25->OnClick = [this](TObject* s) { SpeedButton25Click(s); };
    Edit9->OnEnter = [this](TObject* s) { Edit9Enter(s); };
    RadioGroup3->OnClick = [this](TObject* s) { RadioGroup3Click(s); };
    RadioGroup4->OnClick = [this](TObject* s) { RadioGroup4Click(s); };
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
}

// Remembers the province on entry, so that ComboBox1Change can tell a real change from the same
// text.
void TForm6::ComboBox1Enter(TObject*) { PrevProvinceText = ComboBox1->Text(); }

// The province is chosen on the picker: the list is kept shut and its close-up brings the picker.
void TForm6::ComboBox1DropDown(TObject*) {
    PrevProvinceText = ComboBox1->Text();
    ComboBox1->SetDroppedDown(false);
}

void TForm6::ComboBox1CloseUp(TObject*) {
    // Puts the picker back at its fixed place each time, keeping its size, and brings it in front
    // of the controls it covers.
    Panel8->SetBounds(s(199), s(136), Panel8->Width(), Panel8->Height());
    Panel8->Show();
    Panel8->BringToFront();
    Panel8->SetFocus();
}

void TForm6::ComboBox1Change(TObject*) {
    // When the text equals the remembered province, the city and district already chosen are kept.
    if (ComboBox1->Text() == PrevProvinceText) return;
    ComboBox2->Clear();
    ComboBox3->Clear();
}

// A municipality has no separate city to pick, so 北京市 is written into both boxes and area() loads
// its districts at once. For other provinces city() only clears outdated choices and leaves the
// city to the user.
void TForm6::ProvinceLabelClick(const std::string& province, bool municipality) {
    ComboBox1->SetText(province);
    if (municipality) {
        ComboBox2->SetText(province);
        area();
    } else {
        city();
    }
}

void TForm6::city() {
    // Compares with the province remembered before the picker opened; clearing also empties the
    // city list, so its next drop-down reads the new province's cities.
    if (ComboBox1->Text() != PrevProvinceText) {
        ComboBox2->Clear();
        ComboBox3->Clear();
    }
    Panel8->Hide();
}

// Expects ComboBox2 to hold the city already. It replaces the district list and selects the first
// entry, or blanks the text when the table has no districts for that city, then closes the picker.
void TForm6::area() {
    ComboBox3->Items()->Clear();
    AppendRegions(*ComboBox3->Items(), DistrictsOf(ComboBox2->Text()));
    if (ComboBox3->Items()->Count() > 0) {
        ComboBox3->SetItemIndex(0);
    } else {
        ComboBox3->SetText("");
    }
    Panel8->Hide();
}

void TForm6::SpeedButton25Click(TObject*) { Panel8->Hide(); }

void TForm6::ComboBox2DropDown(TObject*) {
    PrevProvinceText = ComboBox1->Text();
    // A filled list is reused without a query. That is right only because a change of province
    // clears it.
    if (ComboBox2->Items()->Count() > 0) return;
    // Grouping gives each city once, although the table has a row for each of its districts.
    AppendRegions(*ComboBox2->Items(),
                  SqlFragment("select 城市 from code where 省份=? group by 城市", {ComboBox1->Text()}));
}

void TForm6::ComboBox2CloseUp(TObject*) {
    // The index is -1 when the list closes with no entry selected, and the box is then blanked,
    // including a city typed by hand.
    const int item = ComboBox2->ItemIndex();
    ComboBox2->SetText(item >= 0 ? ComboBox2->Items()->Strings(item) : std::string());
}

// Clears the list as well as the text; otherwise ComboBox3DropDown would find entries and go on
// offering the former city's districts.
void TForm6::ComboBox2Change(TObject*) { ComboBox3->Clear(); }

void TForm6::ComboBox3DropDown(TObject*) {
    if (ComboBox3->Items()->Count() > 0) return;
    AppendRegions(*ComboBox3->Items(), DistrictsOf(ComboBox2->Text()));
}

void TForm6::Edit9Enter(TObject*) {
    // Only the first entry finds the placeholder grey and empties the box. The colour then
    // changes, so later entries keep what the user typed.
    if (Edit9->Font()->Color() != kPlaceholderGrey) return;
    Edit9->SetText("");
    Edit9->Font()->SetColor(clWindowText);
}

// Also hides Panel11, which RadioGroup3Click and a complete sender check show.
void TForm6::HideBranchBoxes() {
    for (TControl* c :
         std::initializer_list<TControl*>{Label52, Label53, Label55, Edit7, Edit8, Label54, Label56, Edit9, Panel11})
        c->Hide();
}

void TForm6::RadioGroup3Click(TObject*) {
    const int item = RadioGroup3->ItemIndex();
    // Only informs the user; the steps below run for this choice as well.
    if (item >= 0 && RadioGroup3->Items()->Strings(item) == "其它")
        ShowMessage("其它快递请授权后在基础设置-快递单模板设置中手动添加电子面单模板！");
    // Index -1 deselects, so choosing a courier here drops any choice in RadioGroup4.
    RadioGroup4->SetItemIndex(-1);
    // Passes false only for item 0 of RadioGroup2; other values, including no selection, pass
    // true.
    ShowCodeBox(RadioGroup2->ItemIndex() != 0);
    Panel11->SetBounds(s(1), s(100), Panel11->Width(), Panel11->Height());
    Panel11->Show();
    Panel11->BringToFront();
}
