/*
 * Builds the template window in code and loads its state from the database and the settings file.
 * The constructor links query, driver, memory table and grid, places the controls, and assigns the
 * form events last. FormCreate then opens the catalogue, fills the common-template tabs from the
 * settings and copies them to the main window, so both start with the same tabs. It also restores
 * options that live on the main window. A catalogue that won't open doesn't stop the settings from
 * loading; the exception for it comes at the end. Form1 has to exist first, since both steps use
 * its connection or controls.
 */
#include "shops/Unit2.h"

#include "core/Databases.h"
#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "platform/data/SameRow.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "shops/domain/TemplateRows.h"
#include "platform/vcl/ScrollPosition.h"

// Null until the window is made; TForm1::TabControl1Change tests for that before it uses the
// catalogue.
TForm2* Form2 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// A settings key with the text that counts when the file doesn't have it.
struct OptionKey {
    const char* key;
    const char* fallback;
};

// The columns the catalogue query selects.
const std::vector<std::string> kCatalogueColumns = {
    "name",     "group",    "id",       "index", "code", "sort",    "gname", "numbo", "logo", "typ",
    "typtext1", "typtext2", "typtext3", "cid",   "did",  "visible", "cmid",  "zjid",  "wpid", "pturl"};

// Each entry is one displayed line, not one sentence. The first four are a single running text
// broken by hand, so a change of wording may need new breaks.
const char* const kHelpLines[] = {
    "如果使用菜鸟打印组件现有模板已经具备商品信息、买家留言、卖家备注、买家ID、打印序号和基础",
    "设置中寄件信息里设置的的自定义文字内容。如果增加更多内容可点编辑按钮，具体可参考下面的演",
    "示教程或联系定制。如果仍使用原有模板可点恢复按钮或者在编辑器中删除模板。编辑完成后请在屏",
    "幕右下角找到菜鸟打印组件图标打开后在工具中清除缓存。",
    "如果使用自有打印组件可直接编辑，然后保存即可。",
};

}  // namespace

TForm2::TForm2(TComponent* owner)
    : TForm(owner),
      query_(std::make_unique<TADOQuery>()),
      cngra_(std::make_unique<TADOQuery>()),
      driver_(std::make_unique<TDataSetDriverEh>()),
      templates_(std::make_unique<TMemTableEh>()),
      source_(std::make_unique<TDataSource>()),
      http_(std::make_unique<TIdHTTP>()) {
    SetName("Form2");
    SetCaption("快递模版");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    Font()->SetName("宋体");
    qlk::core::SetDesignSize(this, 716, 467);

    // The public pointers only borrow: the unique_ptr members created above own these objects and
    // must outlive each use of them.
    ADOQuery1 = query_.get();
    ADOQuery1->SetConnection(Form1->ADOConnection2);
    ADOQuery1->SQL()->SetText(qlk::shops::kExpressTemplateRows);
    ADOQuery2 = cngra_.get();
    ADOQuery2->SetConnection(Form1->ADOConnection2);
    ADOQuery2->SQL()->SetText("select id,gram from cngra");
    DataSetDriverEh1 = driver_.get();
    // Rows flow from the query through this driver into the memory table. Grid and search work on
    // the table's copy, while code that stores a change also edits the query's row.
    DataSetDriverEh1->SetProviderDataSet(ADOQuery1);
    MemTableEh1 = templates_.get();
    MemTableEh1->SetDataDriver(DataSetDriverEh1);
    MemTableEh1->AfterEdit = [this](TDataSet* d) { MemTableEh1AfterEdit(d); };
    MemTableEh1->AfterPost = [this](TDataSet* d) { MemTableEh1AfterPost(d); };
    DataSource1 = source_.get();
    DataSource1->SetDataSet(MemTableEh1);
    IdHTTP1 = http_.get();

    // Caption bar.
    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 716, 29);
    Image1->SetStretch(true);
    TCanvas* bar = Image1->Canvas();
    // A VCL colour has blue in its high byte: 0xB07830 is red 0x30, green 0x78 and blue 0xB0, a
    // medium blue.
    bar->Brush()->Color = 0xB07830;
    // Place is given plain design numbers, whereas direct drawing, like the column width further
    // down, passes its sizes through s().
    bar->FillRect(Rect(0, 0, s(716), s(29)));
    Image1->OnMouseDown = [this](TObject* o, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseDown(o, b, sh, x, y);
    };
    Image1->OnMouseUp = [this](TObject* o, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseUp(o, b, sh, x, y);
    };
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "快递模版", 12, 7, 100, 16);
    Label1->Font()->SetColor(clWhite);
    Label1->Font()->SetStyle(fsBold);
    SpeedButton11 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton11", "×", 686, 2, 26, 25);
    SpeedButton11->SetFlat(true);
    // The cross shares the cancel button's handler, so both ways of leaving behave alike.
    SpeedButton11->OnClick = [this](TObject* o) { SpeedButton5Click(o); };

    // All templates.
    Edit2 = Place<TEdit>(this, this, "Edit2", 10, 38, 200, 22);
    Edit2->OnChange = [this](TObject* o) { Edit2Change(o); };
    SpeedButton22 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton22", "查找", 214, 37, 62, 24);
    SpeedButton22->SetHint("查找筛选");
    SpeedButton22->SetShowHint(true);
    SpeedButton22->OnClick = [this](TObject* o) { SpeedButton22Click(o); };
    Label2 = PlaceCaptioned<TLabel>(this, this, "Label2", "所有模版：", 10, 68, 100, 14);
    DBGridEh1 = Place<TDBGridEh>(this, this, "DBGridEh1", 10, 86, 266, 318);
    DBGridEh1->SetDataSource(DataSource1);
    DBGridEh1->SetReadOnly(true);
    DBGridEh1->SetIndicatorVisible(false);
    TColumnEh* nameColumn = DBGridEh1->Columns()->Add();
    nameColumn->SetFieldName("name");
    nameColumn->Title()->SetCaption("快递模板名称");
    nameColumn->SetWidth(s(240));
    DBGridEh1->OnCellClick = [this](TColumnEh* c) { DBGridEh1CellClick(c); };
    DBGridEh1->OnColExit = [this](TObject* o) { DBGridEh1ColExit(o); };
    Edit1 = Place<TEdit>(this, this, "Edit1", 10, 412, 200, 22);
    SpeedButton9 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton9", "更名", 214, 411, 62, 24);
    SpeedButton9->OnClick = [this](TObject* o) { SpeedButton9Click(o); };

    // Template files, design and preview.
    SpeedButton6 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton6", "编辑", 288, 110, 74, 28);
    SpeedButton6->OnClick = [this](TObject* o) { SpeedButton6Click(o); };
    SpeedButton7 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton7", "预览", 288, 148, 74, 28);
    SpeedButton7->OnClick = [this](TObject* o) { SpeedButton7Click(o); };
    SpeedButton8 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton8", "恢复", 288, 186, 74, 28);
    SpeedButton8->OnClick = [this](TObject* o) { SpeedButton8Click(o); };
    SpeedButton10 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton10", "更新", 288, 224, 74, 28);
    SpeedButton10->OnClick = [this](TObject* o) { SpeedButton10Click(o); };

    // Common templates.
    SpeedButton12 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton12", " 帮 助", 632, 37, 74, 24);
    SpeedButton12->OnClick = [this](TObject* o) { SpeedButton12Click(o); };
    Label3 = PlaceCaptioned<TLabel>(this, this, "Label3", "常用模版：", 374, 68, 100, 14);
    ScrollBox1 = Place<TScrollBox>(this, this, "ScrollBox1", 374, 86, 252, 262);
    // The parent is the scroll box, so a multi-line strip taller than the box's 262 can still be
    // scrolled through. The width of 230 leaves 22 of the box's 252 beside it.
    TabControl1 = Place<TTabControl>(this, ScrollBox1, "TabControl1", 0, 0, 230, 23);
    TabControl1->SetMultiLine(true);
    TabControl1->OnChange = [this](TObject* o) { TabControl1Change(o); };
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton2", "插入", 634, 110, 72, 28);
    SpeedButton2->OnClick = [this](TObject* o) { SpeedButton2Click(o); };
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton1", "添加", 634, 148, 72, 28);
    SpeedButton1->OnClick = [this](TObject* o) { SpeedButton1Click(o); };
    SpeedButton3 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton3", "移出", 634, 186, 72, 28);
    SpeedButton3->OnClick = [this](TObject* o) { SpeedButton3Click(o); };
    Label4 = PlaceCaptioned<TLabel>(this, this, "Label4", "更换76*130的小面单选一联的添加即可", 374, 356, 300, 14);
    Label4->Font()->SetColor(0x0080FF);
    Label4->Font()->SetStyle(fsBold);
    CheckBox2 = PlaceCaptioned<TCheckBox>(this, this, "CheckBox2", "电子面单预览时自动获取单号", 374, 378, 260, 20);
    RadioButton1 = PlaceCaptioned<TRadioButton>(this, this, "RadioButton1", "使用菜鸟组件", 374, 398, 120, 18);
    RadioButton2 = PlaceCaptioned<TRadioButton>(this, this, "RadioButton2", "使用自有组件", 500, 398, 120, 18);
    Edit3 = PlaceHidden<TEdit>(this, this, "Edit3", 288, 300, 40, 22);
    Edit3->SetReadOnly(true);
    // Hidden, yet it carries a setting: FormCreate loads its position from pacid/upd. The limits
    // of 0 to 9 are set before that.
    UpDown1 = PlaceHidden<TUpDown>(this, this, "UpDown1", 328, 300, 16, 22);
    UpDown1->SetMin(0);
    UpDown1->SetMax(9);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton4", "确定", 546, 420, 76, 32);
    SpeedButton4->OnClick = [this](TObject* o) { SpeedButton4Click(o); };
    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton5", "取消", 630, 420, 76, 32);
    SpeedButton5->OnClick = [this](TObject* o) { SpeedButton5Click(o); };

    // Help panel.
    Panel1 = PlaceHidden<TPanel>(this, this, "Panel1", 58, 60, 600, 340);
    Panel1->SetColor(0xF8F8F8);
    // Running vertical position in the panel. The five text lines land at 26, 58, 90, 122 and 154,
    // which leaves 170; the extra 12 puts the links at 182, 204, 226, 248 and 270, clear of the
    // button at 302. Another line or link needs the panel and button moved.
    int top = 10;
    for (const char* line : kHelpLines) {
        top += 16;  // an empty line before each
        TLabel* label = Place<TLabel>(this, Panel1, "", 16, top, 570, 14);
        label->SetCaption(line);
        top += 16;
    }
    // The label is a reference to the form's own pointer member, so the loop below can store each
    // new control in the right member.
    struct Link {
        TLabel*& label;
        const char* name;
        const char* caption;
        void (TForm2::*handler)(TObject*);
    };
    // The order here is the order on screen and follows the numbers in the captions, not those in
    // the label names.
    const Link links[] = {
        {Label9, "Label9", "1、自有打印模板编辑演示教程", &TForm2::Label9Click},
        {Label10, "Label10", "2、菜鸟打印模板增加自定义内容演示教程", &TForm2::Label10Click},
        {Label6, "Label6", "3、菜鸟打印模板编辑演示教程", &TForm2::Label6Click},
        {Label7, "Label7", "4、菜鸟打印模板三段码水印浓度及其它打印问题", &TForm2::Label7Click},
        {Label8, "Label8", "5、菜鸟打印模板更多常见问题解决方法", &TForm2::Label8Click},
    };
    top += 12;
    for (const Link& link : links) {
        link.label = PlaceCaptioned<TLabel>(this, Panel1, link.name, link.caption, 16, top, 400, 14);
        link.label->Font()->SetColor(clBlue);
        link.label->Font()->SetStyle(fsUnderline);
        link.label->SetCursor(crHandPoint);
        // The handler is captured by value because the links array is local to the constructor and
        // is gone by the time a click arrives.
        link.label->OnClick = [this, handler = link.handler](TObject* o) { (this->*handler)(o); };
        top += 22;
    }
    Button1 = PlaceCaptioned<TButton>(this, Panel1, "Button1", "关闭", 262, 302, 76, 26);
    Button1->OnClick = [this](TObject* o) { Button1Click(o); };

    // Assigned after all controls exist, since FormCreate and FormShow use them without testing
    // for null.
    OnCreate = [this](TObject* o) { FormCreate(o); };
    OnShow = [this](TObject* o) { FormShow(o); };
    OnCloseQuery = [this](TObject* o, bool& canClose) { FormCloseQuery(o, canClose); };
}

// The body runs before the unique_ptr members are destroyed, so the controls go while the data
// objects they are bound to still exist.
TForm2::~TForm2() { DestroyComponents(); }

void TForm2::FormCreate(TObject*) {
    TForm1& main = *Form1;
    bool catalogueOpen = true;
    // A failure is logged and remembered in catalogueOpen, not passed on, so that the settings
    // below load in either case.
    try {
        ADOQuery1->Open();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("template catalogue not opened", e);
        catalogueOpen = false;
        // Only a table or column that the installer adds is a reason to hand over.
        if (main.DbOpenFailed != 1 && FileExists(qlk::core::UpdaterFile(main.AppDir))) {
            // Only ESchemaMissing leads to the hand-over. If both checks pass, the open failed for
            // another reason and the exception at the end of this method reports it.
            try {
                qlk::core::RequireColumns(*main.ADOConnection2, "report", kCatalogueColumns);
                qlk::core::RequireColumns(*main.ADOConnection2, "cngra", {"id", "gram"});
            } catch (const qlk::core::ESchemaMissing& missing) {
                main.UpdaterHandOver(missing, true);
            }
        }
    }
    if (catalogueOpen) {
        ADOQuery2->Open();
        MemTableEh1->Open();
        // Without common tabs nothing below moves the table again, and the window starts on this
        // last template.
        MemTableEh1->Last();
    }

    TIniFile ini(qlk::core::SettingsFile(main.AppDir));
    qlk::core::ReadList(ini, "secm", main.ComboBox10->Items());
    qlk::core::ReadList(ini, "secms", main.ComboBox22->Items());
    qlk::core::ReadList(ini, "secl2", main.ListBox2->Items());
    UpDown1->SetPosition(ini.ReadInteger("pacid", "upd", 5));
    // The file counts from 1, the radio group from 0. A missing value reads as 1, becomes 0 and is
    // then raised to 2; a stored 4 gives 3.
    int mode = ini.ReadInteger("secna", "radiog", 1) - 1;
    // The first two download modes are retired.
    if (mode == 0 || mode == 1) mode = 2;
    main.RadioGroup1->SetItemIndex(mode);
    // Paired by position with the boxes array below: a new option needs an entry in both and a
    // higher loop limit. Only the exact text "1" ticks a box.
    const OptionKey boxKeys[] = {{"item1", "1"}, {"item2", "1"}, {"item3", "0"},
                                 {"item4", "1"}, {"item5", "0"}, {"item6", "1"}};
    TCheckBox* const boxes[] = {main.CheckBox40, main.CheckBox41, main.CheckBox42,
                                main.CheckBox43, main.CheckBox44, main.CheckBox45};
    for (int i = 0; i < 6; ++i)
        boxes[i]->SetChecked(ini.ReadString("secna", boxKeys[i].key, boxKeys[i].fallback) == "1");
    main.ComboBox12->SetItemIndex(ini.ReadInteger("secna", "item7", 0));
    main.CheckBox84->SetChecked(ini.ReadString("secna", "item8", "0") == "1");
    main.CheckBox56->SetChecked(ini.ReadString("secna", "item56", "0") == "1");

    // This window's tabs are filled first because the main window's are copied from them.
    qlk::core::ReadList(ini, "sec", TabControl1->Tabs());
    main.TabControl1->SetMultiLine(true);
    main.TabControl1->Tabs()->Assign(*TabControl1->Tabs());
    const bool haveTabs = main.TabControl1->Tabs()->Count() > 0;
    // An index of -1 means no selection; TForm1::TabControl1Change returns at once on it.
    TabControl1->SetTabIndex(haveTabs ? 0 : -1);
    main.TabControl1->SetTabIndex(haveTabs ? 0 : -1);
    FitTabStrip();
    FitMainTabStrip();
    SetVertScrollPosition(*main.ScrollBox1, 0);
    SetVertScrollPosition(*main.ScrollBox2, 0);

    if (haveTabs && catalogueOpen) {
        const std::string first = main.TabControl1->Tabs()->Strings(0);
        for (MemTableEh1->First(); !MemTableEh1->Eof(); MemTableEh1->Next())
            if (MemTableEh1->FieldByName("name")->AsString() == first) break;
        // Puts the table on the first tab's template, then the query on the same row. If that name
        // is no longer in the catalogue, the name box and the query are left alone.
        if (MemTableEh1->Locate("name", Variant(TabControl1->Tabs()->Strings(0)), main.LocateOpts)) {
            Edit1->SetText(TabControl1->Tabs()->Strings(0));
            qlk::data::LocateSameRow(*ADOQuery1, *MemTableEh1, "name");
        }
    }
    ini.WriteString("sec", "reg", "1");
    // The main window keeps this box's state and writes it at exit.
    CheckBox2->SetChecked(main.AutoNumberOnPreview == 1);
    // Assigned after SetChecked, because a VCL check box raises OnClick when its state is set from
    // code. Loading the state therefore doesn't write back to the main window.
    CheckBox2->OnClick = [this](TObject*) { Form1->AutoNumberOnPreview = CheckBox2->Checked() ? 1 : 0; };
    PresetDesigner();
    // A start-up that already reported its failure and is ending says nothing more.
    if (!catalogueOpen && main.DbOpenFailed != 1 && main.UpdaterStarted != 1 && !qlk::core::EndRequested())
        throw Exception("快递模板数据读取失败，请重新安装或升级程序！");
}

void TForm2::FormShow(TObject*) {
    Modified = 0;
    // SpeedButton15Click positions the table before it calls Show, so the name box takes up the
    // template chosen there. With a closed table the box keeps its text.
    if (MemTableEh1->Active()) Edit1->SetText(MemTableEh1->FieldByName("name")->AsString());
}

// Leaves canClose untouched, so this handler never holds up a close.
void TForm2::FormCloseQuery(TObject*, bool&) {}

// The form has no border and hence no system title bar; a left press on the painted bar starts the
// move instead.
void TForm2::Image1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft) return;
    // The press gave this form the mouse capture, which must be released before the system's own
    // move loop can follow the mouse.
    ReleaseCapture();
    StartSystemMove();
}

void TForm2::Image1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
