// The settings page's sender group and the main window's ways into shop management.
#include <initializer_list>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "shops/Unit31.h"

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

namespace {

// The box is a pointer to member, so the table can be constant and is resolved against the form
// instance when the controls are placed.
struct SenderRow {
    const char* label;
    TEdit* TForm1::*box;
};

// The sender boxes in the order of the group, each behind its label.
const SenderRow kSenderRows[] = {
    {"寄件人：", &TForm1::Edit1},        {"网店/公司名称：", &TForm1::Edit2},
    {"省份：", &TForm1::Edit26},         {"城市：", &TForm1::Edit27},
    {"区县：", &TForm1::Edit28},         {"街道乡镇：", &TForm1::Edit29},
    {"具体地址：", &TForm1::Edit3},      {"固定电话：", &TForm1::Edit4},
    {"手机：", &TForm1::Edit10},         {"邮编：", &TForm1::Edit5},
    {"店铺/公司网址：", &TForm1::Edit7}, {"自定义内容1：", &TForm1::Edit8},
    {"自定义内容2：", &TForm1::Edit9},   {"自定义内容3（用于发货单）：", &TForm1::Edit12},
    {"店铺标志：", &TForm1::Edit19},
};

// Unscaled layout units; the SetBounds calls below pass them through s().
constexpr int kRowHeight = 28;
constexpr int kBoxLeft = 170;

}  // namespace

void TForm1::CreateShopControls() {
    TGroupBox* group = GroupBoxSender =
        PlaceCaptioned<TGroupBox>(this, TabSheet2, "GroupBoxSender", "寄件信息", 800, 40, 470, 560);
    PlaceCaptioned<TLabel>(this, group, "LabelShopSwitch", "店铺切换：", 10, 26, 150, 16)->SetAlignment(taRightJustify);
    DBLookupComboBox1->SetParent(group);
    DBLookupComboBox1->SetBounds(s(kBoxLeft), s(22), s(200), s(24));

    // The first row starts at 22 + 28 + 6 = 56. Fifteen rows later top is 476, which puts the
    // check box at 480 and the save button at 508, inside the group's height of 560. A further row
    // moves both down by 28.
    int top = 22 + kRowHeight + 6;
    int row = 0;
    for (const SenderRow& r : kSenderRows) {
        const std::string name = "LabelSender" + std::to_string(++row);
        PlaceCaptioned<TLabel>(this, group, name.c_str(), r.label, 10, top + 4, 158, 16)->SetAlignment(taRightJustify);
        TEdit* box = this->*r.box;
        box->SetParent(group);
        // Edit7 shares its row with the QR code button: the box ends at 170 + 186 = 356 and the
        // button starts at 360. The other boxes take the full 280.
        box->SetBounds(s(kBoxLeft), s(top), s(r.box == &TForm1::Edit7 ? 186 : 280), s(24));
        top += kRowHeight;
    }
    // The 10 is the number of rows above Edit7 in kSenderRows, giving 56 + 280 = 336. Moving Edit7
    // in the table, or adding a row before it, means changing this number too.
    SpeedButton19 = PlaceCaptioned<TSpeedButton>(this, group, "SpeedButton19", "生成二维码", kBoxLeft + 190,
                                                 22 + kRowHeight + 6 + 10 * kRowHeight, 90, 24);
    CheckBox56->SetParent(group);
    CheckBox56->SetBounds(s(kBoxLeft), s(top + 4), s(280), s(20));
    SpeedButton9->SetParent(group);
    SpeedButton9->SetBounds(s(kBoxLeft), s(top + 32), s(80), s(28));
    // The group's hidden boxes and its note go with it, so the page is no wider than its groups.
    for (TControl* box : std::initializer_list<TControl*>{Edit6, Edit11}) {
        box->SetParent(group);
        box->SetBounds(s(kBoxLeft + 190), s(22), s(90), s(22));
    }
    Label10->SetParent(group);
    Label10->SetBounds(s(kBoxLeft + 90), s(top + 38), s(100), s(16));

    // Inside these lambdas s is the sending control and hides the s() used for the bounds above.
    SpeedButton9->OnClick = [this](TObject* s) { SpeedButton9Click(s); };
    SpeedButton19->OnClick = [this](TObject* s) { SpeedButton19Click(s); };
    SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
    SpeedButton32->OnClick = [this](TObject* s) { SpeedButton32Click(s); };
    DBLookupComboboxEh1->OnCloseUp = [this](TObject* s) { DBLookupComboboxEh1CloseUp(s); };
    DBLookupComboBox1->OnCloseUp = [this](TObject* s) { DBLookupComboBox1CloseUp(s); };
    // Both lookup boxes run the settings page's handler; only DBLookupComboboxEh1 switches as the
    // order page does.
    DBLookupComboBox2->OnCloseUp = [this](TObject* s) { DBLookupComboBox1CloseUp(s); };
}

// Passes the click on to the button of the same name in Form31, so that form has to exist by then.
void TForm1::SpeedButton7Click(TObject*) { Form31->SpeedButton7->Click(); }

void TForm1::SpeedButton32Click(TObject*) { Form31->Show(); }
