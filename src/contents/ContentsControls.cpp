#include "core/FormBuild.h"
#include "core/Unit1.h"

namespace qlk::contents {

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

namespace {

struct OptionBox {
    TCheckBox* TForm1::*box;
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

}  // namespace qlk::contents

using namespace qlk::contents;

void TForm1::CreateGoodsControls() {
    TGroupBox* group = GroupBoxGoods =
        PlaceCaptioned<TGroupBox>(this, TabSheet2, "GroupBoxGoods", "商品设置", 8, 444, 784, 236);
    GoodsShopLabel = PlaceCaptioned<TLabel>(this, group, "GoodsShopLabel", "店铺：", 10, 24, 40, 16);
    TDBLookupComboBox* shops = DBLookupComboBox2;
    shops->SetParent(group);
    shops->SetBounds(TCustomForm::s(50), TCustomForm::s(20), TCustomForm::s(160), TCustomForm::s(24));
    SpeedButton16 = PlaceCaptioned<TSpeedButton>(this, group, "SpeedButton16", "刷新", 220, 20, 56, 24);
    SpeedButton16->SetHint("获取最新线上店铺商品信息");
    SpeedButton16->SetShowHint(true);
    SpeedButton16->OnClick = [this](TObject* s) { SpeedButton16Click(s); };
    RadioButton1 = PlaceCaptioned<TRadioButton>(this, group, "RadioButton1", "在售商品", 296, 22, 90, 20);
    RadioButton2 = PlaceCaptioned<TRadioButton>(this, group, "RadioButton2", "下架商品", 390, 22, 90, 20);
    RadioButton1->SetChecked(true);
    RadioButton1->SetTag(0);
    RadioButton1->OnClick = [this](TObject* s) { RadioButton1Click(s); };
    RadioButton2->OnClick = [this](TObject* s) { RadioButton2Click(s); };

    MemTableEh2->SetCachedUpdates(false);  // each posted grid row goes straight to the catalogue
    MemTableEh2->AfterEdit = [this](TDataSet* d) { MemTableEh2AfterEdit(d); };
    DataSource3->OnDataChange = [this](TObject* s, TField* f) { DataSource3DataChange(s, f); };
    TDBGridEh* grid = DBGridEh2 = Place<TDBGridEh>(this, group, "DBGridEh2", 10, 52, 600, 176);
    grid->SetDataSource(DataSource3);
    grid->SetRowHeight(TCustomForm::s(30));
    grid->SetEnterAsTab(true);
    const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = {{"品名", "商品名称", 400}, {"简称", "简称", 160}};
    for (const auto& c : columns) {
        TColumnEh* column = grid->Columns()->Add();
        column->SetFieldName(c.field);
        column->Title()->SetCaption(c.title);
        column->SetWidth(TCustomForm::s(c.width));
    }
    grid->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { DBGridEh2KeyDown(s, key, shift); };

    const struct {
        TSpeedButton* TForm1::*button;
        const char* name;
        const char* caption;
        int top;
        void (TForm1::*click)(TObject*);
    } buttons[] = {
        {&TForm1::SpeedButton64, "SpeedButton64", "添加商品", 52, &TForm1::SpeedButton64Click},
        {&TForm1::SpeedButton71, "SpeedButton71", "插入", 86, &TForm1::SpeedButton71Click},
        {&TForm1::SpeedButton66, "SpeedButton66", "删除", 120, &TForm1::SpeedButton66Click},
        {&TForm1::SpeedButton69, "SpeedButton69", "统一简称", 154, &TForm1::SpeedButton69Click},
        {&TForm1::SpeedButton18, "SpeedButton18", "保存", 198, &TForm1::SpeedButton18Click},
    };
    for (const auto& b : buttons) {
        TSpeedButton* button = this->*b.button =
                                   PlaceCaptioned<TSpeedButton>(this, group, b.name, b.caption, 620, b.top, 80, 28);
        button->OnClick = [this, click = b.click](TObject* s) { (this->*click)(s); };
    }
}

// Creates the groups "快递单内件信息格式" (options in their built-in states) and "商品设置" (the
// goods list) on the settings page and the box "合并已打印快递单" on the order page, and binds
// their handlers.
void TForm1::CreateContentsControls() {
    TGroupBox* group = GroupBoxContents =
        PlaceCaptioned<TGroupBox>(this, TabSheet2, "GroupBoxContents", "快递单内件信息格式", 476, 100, 316, 230);
    for (const OptionBox& o : kOptionBoxes) {
        TCheckBox* box = this->*o.box =
                             PlaceCaptioned<TCheckBox>(this, group, o.name, o.caption, o.left, o.top, o.width, 20);
        box->SetChecked(o.checked);
        box->OnClick = [this, click = o.click](TObject* s) { (this->*click)(s); };
    }
    ComboBox12 = Place<TComboBox>(this, group, "ComboBox12", 75, 66, 100, 24);
    ComboBox12->SetStyle(csDropDownList);
    ComboBox12->Items()->Assign(std::vector<std::string>{"换行", "后面加；", "品名加等"});
    ComboBox12->SetItemIndex(0);
    ComboBox12->OnSelect = [this](TObject* s) { ComboBox12Select(s); };

    FilterWordsLabel = PlaceCaptioned<TLabel>(this, group, "FilterWordsLabel", "规格属性过滤词：", 10, 142, 120, 16);
    Edit15 = Place<TEdit>(this, group, "Edit15", 10, 162, 120, 22);
    SpeedButton27 = PlaceCaptioned<TSpeedButton>(this, group, "SpeedButton27", "添加", 10, 190, 56, 24);
    SpeedButton27->OnClick = [this](TObject* s) { SpeedButton27Click(s); };
    SpeedButton28 = PlaceCaptioned<TSpeedButton>(this, group, "SpeedButton28", "删除", 74, 190, 56, 24);
    SpeedButton28->OnClick = [this](TObject* s) { SpeedButton28Click(s); };
    ListBox2 = Place<TListBox>(this, group, "ListBox2", 140, 142, 166, 80);
    ListBox2->OnClick = [this](TObject* s) { ListBox2Click(s); };

    CheckBox49 = PlaceCaptioned<TCheckBox>(this, Panel1, "CheckBox49", "合并已打印快递单", 330, 50, 130, 20);
    if (N27) N27->OnClick = [this](TObject* s) { N27Click(s); };
    CreateGoodsControls();
}
