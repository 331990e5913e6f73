#include "contents/ContentsControls.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"

namespace qlk::contents {

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

namespace {

struct OptionBox {
    TCheckBox* TForm1::* box;
    const char* name;
    const char* caption;
    int left, top, width;
    bool checked;  // the state before any setting is read
    void (TForm1::*click)(TObject*);
};

const OptionBox kOptionBoxes[] = {
    {&TForm1::CheckBox40, "CheckBox40", "品名", 10, 20, 60, true, &TForm1::CheckBox40Click},
    {&TForm1::CheckBox41, "CheckBox41", "规格属性", 75, 20, 80, true, &TForm1::CheckBox41Click},
    {&TForm1::CheckBox42, "CheckBox42", "商家编码", 160, 20, 80, false, &TForm1::CheckBox42Click},
    {&TForm1::CheckBox43, "CheckBox43", "*数量", 245, 20, 60, true, &TForm1::CheckBox43Click},
    {&TForm1::CheckBox84, "CheckBox84", "使用简称", 10, 44, 80, false, &TForm1::CheckBox84Click},
    {&TForm1::CheckBox44, "CheckBox44", " 多项时前面加序号", 95, 44, 150, false, &TForm1::CheckBox44Click},
    {&TForm1::CheckBox45, "CheckBox45", " 多项", 10, 68, 60, true, &TForm1::CheckBox45Click},
    // Print data of the thermal waybill: not saved, back in these states after every start.
    {&TForm1::CheckBox51, "CheckBox51", "买家留言", 10, 94, 75, true, &TForm1::CheckBox40Click},
    {&TForm1::CheckBox52, "CheckBox52", "卖家备注", 85, 94, 75, true, &TForm1::CheckBox40Click},
    {&TForm1::CheckBox53, "CheckBox53", "打印序号", 160, 94, 75, true, &TForm1::CheckBox40Click},
    {&TForm1::CheckBox54, "CheckBox54", "买家ID", 235, 94, 70, true, &TForm1::CheckBox40Click},
    {&TForm1::CheckBox55, "CheckBox55", "订单号", 10, 116, 75, false, &TForm1::CheckBox40Click},
};

}  // namespace

void CreateContentsControls(TForm1& form) {
    TGroupBox* group = form.GroupBoxContents =
        PlaceCaptioned<TGroupBox>(&form, form.TabSheet2, "GroupBoxContents", "快递单内件信息格式", 476, 100, 316, 230);
    for (const OptionBox& o : kOptionBoxes) {
        TCheckBox* box = form.*o.box = PlaceCaptioned<TCheckBox>(&form, group, o.name, o.caption, o.left, o.top, o.width, 20);
        box->SetChecked(o.checked);
        box->OnClick = [&form, click = o.click](TObject* s) { (form.*click)(s); };
    }
    form.ComboBox12 = Place<TComboBox>(&form, group, "ComboBox12", 75, 66, 100, 24);
    form.ComboBox12->SetStyle(csDropDownList);
    form.ComboBox12->Items()->Assign(std::vector<std::string>{"换行", "后面加；", "品名加等"});
    form.ComboBox12->SetItemIndex(0);
    form.ComboBox12->OnSelect = [&form](TObject* s) { form.ComboBox12Select(s); };

    form.FilterWordsLabel = PlaceCaptioned<TLabel>(&form, group, "FilterWordsLabel", "规格属性过滤词：", 10, 142, 120, 16);
    form.Edit15 = Place<TEdit>(&form, group, "Edit15", 10, 162, 120, 22);
    form.SpeedButton27 = PlaceCaptioned<TSpeedButton>(&form, group, "SpeedButton27", "添加", 10, 190, 56, 24);
    form.SpeedButton27->OnClick = [&form](TObject* s) { form.SpeedButton27Click(s); };
    form.SpeedButton28 = PlaceCaptioned<TSpeedButton>(&form, group, "SpeedButton28", "删除", 74, 190, 56, 24);
    form.SpeedButton28->OnClick = [&form](TObject* s) { form.SpeedButton28Click(s); };
    form.ListBox2 = Place<TListBox>(&form, group, "ListBox2", 140, 142, 166, 80);
    form.ListBox2->OnClick = [&form](TObject* s) { form.ListBox2Click(s); };

    form.CheckBox49 =
        PlaceCaptioned<TCheckBox>(&form, form.Panel1, "CheckBox49", "合并已打印快递单", 330, 50, 130, 20);
}

}  // namespace qlk::contents
