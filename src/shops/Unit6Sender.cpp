// The courier choices and the sender panel of the authorisation window: the boxes the window
// and the confirm step read. The province picker, the region lists and the courier application
// come with the sender panel's own build of this file.
#include "core/FormBuild.h"
#include "shops/Unit6.h"

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

void TForm6::BuildSenderPanel() {
    RadioGroup3 = PlaceCaptioned<TRadioGroup>(this, Panel7, "RadioGroup3", "选择快递（授权开通电子面单）", 10, 0, 993, 80);
    RadioGroup3->Items()->Assign(std::vector<std::string>{
        "EMS",  "邮政", "邮政包裹", "顺丰",     "中通",     "圆通", "极兔(百世)", "极兔",     "韵达", "韵达快运",
        "申通", "天天", "德邦",     "优速",     "安能",     "快捷", "宅急送",     "壹米滴答", "京广速递", "D速物流",
        "联邦", "跨越", "顺心捷达", "天地华宇", "速尔",     "远成", "九曵",       "其它"});
    RadioGroup3->SetColumns(7);
    RadioGroup4 = PlaceCaptioned<TRadioGroup>(this, Panel7, "RadioGroup4", "免审直接使用电子面单", 10, 80, 993, 18);

    Panel9 = Place<TPanel>(this, Panel7, "Panel9", 10, 100, 993, 320);
    Panel9->SetBevelOuter(bvNone);
    Label64 = PlaceHidden<TLabel>(this, Panel9, "Label64", 10, 4, 970, 18);
    Label64->SetCaption(
        "请录入寄件信息，此处信息是快递单上显示的信息，如不录入地址默认使用网上在线申请时填写的信息，可以与申请时不一致。");
    struct Box {
        const char* label;
        const char* name;
        int left, top, width;
    };
    auto labelled = [this](const Box& b, auto* box) {
        PlaceCaptioned<TLabel>(this, Panel9, (std::string("Label") + b.name).c_str(), b.label, b.left, b.top + 4, 70, 18);
        box->SetName(b.name);
        box->SetParent(Panel9);
        box->SetBounds(s(b.left + 72), s(b.top), s(b.width), s(24));
        return box;
    };
    ComboBox1 = labelled({"省：", "ComboBox1", 10, 30, 120}, new TComboBox(this));
    ComboBox2 = labelled({"市：", "ComboBox2", 220, 30, 120}, new TComboBox(this));
    ComboBox3 = labelled({"区县：", "ComboBox3", 430, 30, 120}, new TComboBox(this));
    Edit10 = labelled({"乡镇：", "Edit10", 640, 30, 200}, new TEdit(this));
    Edit3 = labelled({"具体地址：", "Edit3", 10, 62, 620}, new TEdit(this));
    Edit4 = labelled({"寄件人：", "Edit4", 10, 94, 120}, new TEdit(this));
    Edit5 = labelled({"手机：", "Edit5", 220, 94, 120}, new TEdit(this));
    Edit6 = labelled({"固话：", "Edit6", 430, 94, 120}, new TEdit(this));
    Edit9 = labelled({"快递网点：", "Edit9", 10, 126, 200}, new TEdit(this));
    Label52 = PlaceHidden<TLabel>(this, Panel9, "Label52", 10, 162, 80, 18);
    Label53 = PlaceHidden<TLabel>(this, Panel9, "Label53", 300, 162, 80, 18);
    Label55 = PlaceHidden<TLabel>(this, Panel9, "Label55", 600, 162, 200, 18);
    Edit7 = PlaceHidden<TEdit>(this, Panel9, "Edit7", 90, 158, 200, 24);
    Edit8 = PlaceHidden<TEdit>(this, Panel9, "Edit8", 380, 158, 200, 24);
}
