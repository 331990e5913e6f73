// The manual order form's province, city and district pickers: a panel of provinces in place of
// the province list, and city and district lists filled from the region table when dropped down.
#include <algorithm>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "entry/Unit10.h"
#include "entry/domain/RegionLists.h"

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::entry::ClearList;

namespace {

struct Province {
    const char* label;
    const char* caption;
    const char* name;  // what the province box takes
    // Index into kGroups and also the row on the panel.
    int group;
};

// Row headings by initial letter, top to bottom. The last row has no letters and holds 香港, 澳门 and
// 台湾.
constexpr const char* kGroups[] = {"A B C F", "G", "H", "J L N", "S Q", "T X Y Z", ""};

// Entry i belongs to ProvinceLabels[i], which is how a click finds its province. Entries of one
// group must stand together, because PlaceProvinces restarts its column count whenever the group
// differs from the entry before.
constexpr Province kProvinces[TForm10::kProvinceCount] = {
    {"Label44", "安徽", "安徽省", 0},         {"Label45", "北京", "北京市", 0},
    {"Label46", "重庆", "重庆市", 0},         {"Label49", "福建", "福建省", 0},
    {"Label37", "广东", "广东省", 1},         {"Label38", "广西", "广西壮族自治区", 1},
    {"Label39", "贵州", "贵州省", 1},         {"Label65", "甘肃", "甘肃省", 1},
    {"Label22", "黑龙江", "黑龙江省", 2},     {"Label25", "河北", "河北省", 2},
    {"Label26", "河南", "河南省", 2},         {"Label27", "湖北", "湖北省", 2},
    {"Label28", "湖南", "湖南省", 2},         {"Label29", "海南", "海南省", 2},
    {"Label41", "吉林", "吉林省", 3},         {"Label51", "江苏", "江苏省", 3},
    {"Label42", "江西", "江西省", 3},         {"Label58", "辽宁", "辽宁省", 3},
    {"Label47", "内蒙古", "内蒙古自治区", 3}, {"Label48", "宁夏", "宁夏回族自治区", 3},
    {"Label31", "上海", "上海市", 4},         {"Label34", "山东", "山东省", 4},
    {"Label32", "山西", "山西省", 4},         {"Label33", "陕西", "陕西省", 4},
    {"Label35", "四川", "四川省", 4},         {"Label53", "青海", "青海省", 4},
    {"Label50", "天津", "天津市", 5},         {"Label54", "新疆", "新疆维吾尔自治区", 5},
    {"Label55", "西藏", "西藏自治区", 5},     {"Label57", "云南", "云南省", 5},
    {"Label56", "浙江", "浙江省", 5},         {"Label66", "香港", "香港", 6},
    {"Label67", "澳门", "澳门", 6},           {"Label68", "台湾", "台湾", 6},
};

// The four municipalities carry their own name as city.
bool IsMunicipality(const std::string& province) {
    // The full name is compared, as the province box holds it: 北京市 matches, the caption 北京 does
    // not.
    return province == "北京市" || province == "天津市" || province == "上海市" || province == "重庆市";
}

// Names are added to what the list already holds, so callers first check that it is empty;
// otherwise they would appear twice.
void FillList(TComboBox* box, const std::vector<std::string>& names) {
    for (const std::string& name : names) box->Items()->Add(name);
}

}  // namespace

void qlk::entry::ClearList(TComboBox* box) {
    const std::string text = box->Text();
    box->Items()->Clear();
    box->SetText(text);
}

void TForm10::PlaceProvinces() {
    Panel8 = qlk::core::PlaceHidden<TPanel>(this, Panel1, "Panel8", 5, 125, 393, 177);
    Panel8->SetColor(clWhite);
    SpeedButton25 = PlaceCaptioned<TSpeedButton>(this, Panel8, "SpeedButton25", "×", 370, 2, 20, 18);
    SpeedButton25->SetFlat(true);
    constexpr int kRowTop = 22, kRowHeight = 22, kFirstLabel = 66, kLabelWidth = 52;
    for (int group = 0; group < static_cast<int>(std::size(kGroups)); ++group)
        PlaceCaptioned<TLabel>(this, Panel8, ("Panel8Group" + std::to_string(group)).c_str(), kGroups[group], 6,
                               kRowTop + group * kRowHeight + 2, 58, 16);
    int inGroup = 0;
    for (int i = 0; i < kProvinceCount; ++i) {
        const Province& p = kProvinces[i];
        // Column within the row. 甘肃 is the fourth entry of group 1, so inGroup is 3 and the label
        // stands at left 66 + 3 * 52 = 222, top 22 + 22 + 2 = 46. Six labels end at 374 of the
        // panel's 393; a seventh would run past the edge.
        inGroup = i > 0 && kProvinces[i - 1].group == p.group ? inGroup + 1 : 0;
        TLabel* label = PlaceCaptioned<TLabel>(this, Panel8, p.label, p.caption, kFirstLabel + inGroup * kLabelWidth,
                                               kRowTop + p.group * kRowHeight + 2, kLabelWidth - 4, 16);
        label->SetCursor(crHandPoint);
        label->Font()->SetColor(clBlue);
        ProvinceLabels[i] = label;
    }
}

void TForm10::BindRegionEvents() {
    ComboBox1->OnDropDown = [this](TObject* s) { ComboBox1DropDown(s); };
    ComboBox1->OnCloseUp = [this](TObject* s) { ComboBox1CloseUp(s); };
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    // The labels must exist by now, so PlaceProvinces has to run before this.
    for (TLabel* label : ProvinceLabels) label->OnClick = [this](TObject* s) { Label44Click(s); };
    SpeedButton25->OnClick = [this](TObject* s) { SpeedButton25Click(s); };
    ComboBox2->OnDropDown = [this](TObject* s) { ComboBox2DropDown(s); };
    ComboBox2->OnChange = [this](TObject* s) { ComboBox2Change(s); };
    ComboBox3->OnDropDown = [this](TObject* s) { ComboBox3DropDown(s); };
    ComboBox3->OnChange = [this](TObject* s) { ComboBox3Change(s); };
}

// The province box has no list: dropping it down opens the province panel instead.
void TForm10::ComboBox1DropDown(TObject*) {
    // Kept so that Panel8Exit can tell whether the province really changed.
    ProvinceBeforePick = ComboBox1->Text();
    ComboBox1->SetDroppedDown(false);
}

void TForm10::ComboBox1CloseUp(TObject*) { ShowProvincePanel(); }

void TForm10::ShowProvincePanel() {
    Panel8->SetBounds(s(5), s(125), Panel8->Width(), Panel8->Height());
    Panel8->Show();
    Panel8->BringToFront();
    // The focus comes last because a hidden panel cannot take it.
    Panel8->SetFocus();
}

// A picked province and the × both close the panel through here, so both end in the comparison of
// Panel8Exit.
void TForm10::HideProvincePanel() {
    Panel8->Hide();
    Panel8Exit(Panel8);
}

void TForm10::Label44Click(TObject* sender) {
    // One handler serves every label; the sender's place in the array selects the province, and an
    // unknown sender is ignored.
    const auto at = std::find(ProvinceLabels.begin(), ProvinceLabels.end(), sender);
    if (at == ProvinceLabels.end()) return;
    const Province& picked = kProvinces[at - ProvinceLabels.begin()];
    ComboBox1->SetText(picked.name);
    // For 北京市 the city box gets 北京市 too, and ProvinceChanged then leaves it there. For 广东省 the
    // city is emptied instead.
    if (IsMunicipality(picked.name)) ComboBox2->SetText(picked.name);
    HideProvincePanel();
}

void TForm10::SpeedButton25Click(TObject*) { HideProvincePanel(); }

void TForm10::Panel8Exit(TObject*) {
    // Closing the panel with the same province as before keeps the chosen city and district.
    if (ComboBox1->Text() != ProvinceBeforePick) ProvinceChanged();
}

void TForm10::ComboBox1Change(TObject*) { ProvinceChanged(); }

void TForm10::ProvinceChanged() {
    Modified = 1;
    if (!IsMunicipality(ComboBox1->Text())) ComboBox2->SetText("");
    ComboBox3->SetText("");
    // The drop-down handlers query only when a list is empty, so emptying both lists makes the
    // next drop-down read the new province's names.
    ClearList(ComboBox2);
    ClearList(ComboBox3);
}

void TForm10::ComboBox2DropDown(TObject*) {
    // Names are read once and reused until ClearList empties the list. A province without cities
    // leaves it empty and is asked again at the next drop-down.
    if (ComboBox2->Items()->Count() == 0)
        FillList(ComboBox2, qlk::entry::CitiesOf(*Form1->ADOConnection2, ComboBox1->Text()));
}

void TForm10::ComboBox2Change(TObject*) {
    Modified = 1;
    // The district and its list belonged to the former city, so both go; the province stays.
    ComboBox3->SetText("");
    ClearList(ComboBox3);
}

void TForm10::ComboBox3DropDown(TObject*) {
    // Districts are looked up by the city name alone; the province is not passed.
    if (ComboBox3->Items()->Count() == 0)
        FillList(ComboBox3, qlk::entry::DistrictsOf(*Form1->ADOConnection2, ComboBox2->Text()));
}

void TForm10::ComboBox3Change(TObject*) { Modified = 1; }
