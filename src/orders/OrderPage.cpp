// The order page's list controls: the time range, the search and tool bar, the status and
// delivery-note tabs, the order grid, the search panels over the grid, and the menus.
#include <QPainter>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "orders/ColumnWidths.h"
#include "orders/CourierColumn.h"
#include "orders/ReadingNotice.h"
#include "orders/RowColors.h"
#include "orders/SelectBox.h"
#include "platform/vcl/ImgList.h"

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// One grid column: its dataset field, its heading and its width before s() is applied. Heading and
// field may differ, as with 付款总额, shown as 实收总额. Positions count: the code below addresses 0 for
// the tick, 3 for the time and 8 for the waybill number, and freezes the first three.
struct OrderColumn {
    const char* field;
    const char* title;
    int width;
};
const OrderColumn kOrderColumns[] = {
    {"gid", "", 20},
    {"昵称", "买家ID", 61},
    {"姓名", "收件人", 52},
    {"paytime", "时间", 76},
    {"退款", "退款", 37},
    {"地址", "地址", 188},
    {"电话", "电话", 95},
    {"快递", "快递类别", 63},
    {"快递单号", "快递单号", 112},
    {"买家留言", "买家留言", 100},
    {"品名", "品名", 124},
    {"规格", "规格", 73},
    {"数量", "数量", 33},
    {"内件信息", "内件信息", 150},
    {"总数量", "总数量", 44},
    {"订单号", "订单号", 122},
    {"序号", "打印序号", 52},
    {"付款总额", "实收总额", 53},
    {"代收金额", "代收金额", 58},
    {"运费", "运费", 30},
    {"运费险", "运费险", 43},
    {"总重", "总重", 29},
    {"其它", "其它", 33},
    {"卖家备注", "卖家备注", 100},
};

// The region panel's loop runs to 34, the number of names here. The place of a name decides which
// check box carries it, so a change of length must be made in the loop too.
const char* const kProvinces[] = {"北京", "天津", "河北", "山西", "内蒙古", "黑龙江", "吉林", "辽宁", "宁夏",
                                  "陕西", "甘肃", "新疆", "青海", "河南",   "湖北",   "湖南", "江西", "山东",
                                  "江苏", "上海", "安徽", "浙江", "福建",   "广东",   "广西", "海南", "四川",
                                  "重庆", "云南", "贵州", "西藏", "台湾",   "香港",   "澳门"};

// The choices of ComboBox6, which allows listed values only. Its starting text, 到达省份, has to stay
// among them.
const char* const kSearchFields[] = {"买家ID",   "收件人",   "手机号",   "电话",     "订单号",   "快递单号", "到达省份",
                                     "抵达区域", "快递类别", "买家留言", "卖家备注", "商品信息", "商家编码", "商品总数",
                                     "商品总额", "运费险",   "旗帜",     "总重",     "店铺",     "综合查询"};

// The tick column's pictures, by gid: not ticked, ticked, merged line opened, merged line.
void DrawTickPictures(TImageList* list, int side) {
    list->SetWidth(side);
    list->SetHeight(side);
    // The order of adding gives each picture its index, so the picture for a gid stands at that
    // very position, provided the list was empty before.
    for (int gid = 0; gid < 4; ++gid) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset puts a pen of width 1 on whole pixels. With side 16 the box runs from 1.5 to
        // 14.5, and its lines cover 1 to 2 and 14 to 15.
        const QRectF box(1.5, 1.5, side - 3, side - 3);
        if (gid < 2) {
            painter.setPen(QPen(QColor(110, 110, 110), 1));
            painter.setBrush(Qt::white);
            painter.drawRect(box);
            if (gid == 1) {
                // The check mark grows with the picture: side 16 gives a pen of 16 / 8 + 1 = 3,
                // and the stroke goes from (4, 8.32) through (6.88, 11.52) to (12.16, 4.8).
                painter.setPen(QPen(QColor(20, 110, 40), side / 8.0 + 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawPolyline(QPolygonF({QPointF(side * 0.25, side * 0.52), QPointF(side * 0.43, side * 0.72),
                                                QPointF(side * 0.76, side * 0.3)}));
            }
        } else {
            // A branch from the order's head row; an opened line is drawn stronger.
            painter.setPen(QPen(gid == 2 ? QColor(30, 90, 200) : QColor(140, 140, 140), gid == 2 ? 2 : 1));
            painter.drawPolyline(QPolygonF(
                {QPointF(side * 0.35, 1), QPointF(side * 0.35, side * 0.55), QPointF(side - 2.0, side * 0.55)}));
        }
        // Painting has to be finished before the image is passed on, as the painter holds it until
        // end().
        painter.end();
        TBitmap bitmap;
        bitmap.SetImage(image);
        list->Add(&bitmap);
    }
}

// Places controls one after another along a bar.
class Row {
public:
    Row(TComponent* owner, TWinControl* parent, int left, int top)
        : owner_(owner), parent_(parent), x_(left), top_(top) {}
    template <typename T>
    T* Add(const char* name, const std::string& caption, int width, int height = 24, int dy = 0) {
        T* control = PlaceCaptioned<T>(owner_, parent_, name, caption, x_, top_ + dy, width, height);
        x_ += width + 4;
        return control;
    }
    // The form for controls without a caption. The compiler tells the two apart by the second
    // argument, a number here and a text above.
    template <typename T>
    T* Add(const char* name, int width, int height = 24) {
        T* control = Place<T>(owner_, parent_, name, x_, top_, width, height);
        x_ += width + 4;
        return control;
    }

private:
    // Row only lays out. The controls are handed to the owner given here, so they outlast the
    // local Row that placed them.
    TComponent* owner_;
    TWinControl* parent_;
    int x_, top_;
};

// A null name leaves the item unnamed, which suits separators and items that no form field refers
// to. Items are appended, so the order of the calls is the order in the menu.
TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, const char* name, const std::string& caption) {
    auto* item = new TMenuItem(owner);
    if (name) item->SetName(name);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
}

// Commands of other parts of the program join these menus as they are built; until then their
// items stay greyed.
void EnableHandledItems(TMenuItem* menu) {
    // Goes through the menu's direct items only. Separators, known by the caption "-", keep their
    // state, as they have no handler and would be greyed.
    for (int i = 0; i < menu->Count(); ++i) {
        TMenuItem* item = menu->Items(i);
        if (item->Caption() != "-") item->SetEnabled(item->OnClick != nullptr);
    }
}

}  // namespace

// Builds the order page from the time range to the menus. Panel1, TabSheet1, ComboBox5,
// SpeedButton70, the data source, the buffer and the queries must exist already. It has to run
// before CreateHistoryPageControls, which uses the TickImages made here.
void TForm1::CreateOrderListControls() {
    // Time range, on the tool panel's second row.
    Panel22 = Place<TPanel>(this, Panel1, "Panel22", 850, 40, 410, 40);
    DateTimePicker1 = Place<TDateTimePicker>(this, Panel22, "DateTimePicker1", 0, 8, 96, 24);
    ComboBox1 = Place<TComboBox>(this, Panel22, "ComboBox1", 98, 8, 50, 24);
    ComboBox2 = Place<TComboBox>(this, Panel22, "ComboBox2", 150, 8, 50, 24);
    DateTimePicker2 = Place<TDateTimePicker>(this, Panel22, "DateTimePicker2", 208, 8, 96, 24);
    ComboBox3 = Place<TComboBox>(this, Panel22, "ComboBox3", 306, 8, 50, 24);
    ComboBox4 = Place<TComboBox>(this, Panel22, "ComboBox4", 358, 8, 50, 24);
    // Two-digit texts starting at 00, so that an item's index equals its hour; the minutes below
    // follow the same pattern.
    for (TComboBox* box : {ComboBox1, ComboBox3})
        for (int h = 0; h < 24; ++h) box->Items()->Add((h < 10 ? "0" : "") + std::to_string(h));
    for (TComboBox* box : {ComboBox2, ComboBox4})
        for (int m = 0; m < 60; ++m) box->Items()->Add((m < 10 ? "0" : "") + std::to_string(m));
    // The hours and minutes go into the list's time filter, so only listed values can be chosen.
    for (TComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) box->SetStyle(csDropDownList);
    // The first range goes from 17:00 on the start date to 23:59 on the end date. The change
    // handlers are attached after this, so setting the defaults cannot run TimeRangeChange.
    ComboBox1->SetItemIndex(17);
    ComboBox2->SetItemIndex(0);
    ComboBox3->SetItemIndex(23);
    ComboBox4->SetItemIndex(59);
    for (TDateTimePicker* picker : {DateTimePicker1, DateTimePicker2})
        picker->OnChange = [this](TObject* s) { TimeRangeChange(s); };
    for (TComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
        box->OnChange = [this](TObject* s) { TimeRangeChange(s); };
    ComboBox5->OnChange = [this](TObject* s) { ComboBox5Change(s); };
    SpeedButton70->OnClick = [this](TObject* s) { SpeedButton70Click(s); };

    // The list: tool bar, tabs and grid.
    Panel10 = Place<TPanel>(this, TabSheet1, "Panel10", 0, 80, 1270, 600);
    Panel10->SetAlign(alClient);
    Panel10->SetBevelOuter(bvNone);
    OrderListBar = Place<TPanel>(this, Panel10, "OrderListBar", 0, 0, 1270, 32);
    OrderListBar->SetAlign(alTop);
    OrderListBar->SetBevelOuter(bvNone);
    Row bar(this, OrderListBar, 4, 4);
    ComboBox16 = bar.Add<TComboBox>("ComboBox16", 60);
    ComboBox16->SetStyle(csDropDownList);
    ComboBox16->Items()->Assign(std::vector<std::string>{"20", "50", "100", "200", "500", "全部"});
    // Index 5 is 全部, which CheckBox1Click takes as no limit. The other entries are parsed as
    // numbers there and must remain plain digits.
    ComboBox16->SetItemIndex(5);
    ComboBox16->SetHint("选择/取消作用的订单数");
    ComboBox16->OnChange = [this](TObject* s) { TimeRangeChange(s); };
    ComboBox6 = bar.Add<TComboBox>("ComboBox6", 84);
    ComboBox6->SetStyle(csDropDownList);
    ComboBox6->SetDropDownCount(20);
    for (const char* field : kSearchFields) ComboBox6->Items()->Add(field);
    ComboBox6->SetText("到达省份");
    ComboBox7 = bar.Add<TComboBox>("ComboBox7", 150);
    ComboBox7->SetText("全部");
    ComboBox7->OnDropDown = [this](TObject* s) { ComboBox7DropDown(s); };
    ComboBox7->OnCloseUp = [this](TObject* s) { ComboBox7CloseUp(s); };
    ComboBox7->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { ComboBox7KeyDown(s, key, shift); };
    SpeedButton22 = bar.Add<TSpeedButton>("SpeedButton22", "查询", 48);
    SpeedButton22->SetHint("查找筛选");
    SpeedButton22->OnClick = [this](TObject* s) { SpeedButton22Click(s); };
    QuickSearchLabel = bar.Add<TLabel>("QuickSearchLabel", "综合查询：", 64, 16, 4);
    Edit22 = bar.Add<TEdit>("Edit22", 120);
    Edit22->SetHint("模糊查询买家ID、收件人、电话、快递单号或品名");
    Edit22->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { Edit22KeyDown(s, key, shift); };
    SpeedButton67 = bar.Add<TSpeedButton>("SpeedButton67", "搜索", 40);
    SpeedButton67->SetHint(Edit22->Hint());
    SpeedButton67->OnClick = [this](TObject* s) { SpeedButton67Click(s); };
    SortButton = bar.Add<TSpeedButton>("SortButton", "排序方式", 64);
    SortButton->SetHint("按品名规格或时间排序");
    SortButton->OnClick = [this](TObject*) {
        const TPoint below = SortButton->ClientToScreen({0, SortButton->Height()});
        SortMenu->Popup(below.X, below.Y);
    };
    // Moving over the button opens the menu just as a click does, through the same handler. The
    // visibility test stops further mouse moves from opening it again while it is up.
    SortButton->OnMouseMove = [this](TObject* s, TShiftState, int, int) {
        if (!SortMenu->Menu()->isVisible()) SortButton->OnClick(s);
    };
    MoreButton = bar.Add<TSpeedButton>("MoreButton", "更多", 44);
    MoreButton->OnClick = [this](TObject* s) { MoreButtonClick(s); };
    ZebraBox = bar.Add<TCheckBox>("ZebraBox", "斑马纹", 62, 20, 2);
    ZebraBox->OnClick = [this](TObject* s) { ZebraBoxClick(s); };
    PictureBox = bar.Add<TCheckBox>("PictureBox", "图片", 50, 20, 2);
    PictureBox->OnClick = [this](TObject* s) { PictureBoxClick(s); };
    FitRowsButton = bar.Add<TSpeedButton>("FitRowsButton", "自适应行高", 76);
    FitRowsButton->OnClick = [this](TObject* s) { FitRowsButtonClick(s); };
    SmsButton = bar.Add<TSpeedButton>("SmsButton", "发送短信", 64);
    SmsButton->OnClick = [this](TObject* s) { SmsButtonClick(s); };
    for (TControl* control :
         std::initializer_list<TControl*>{ComboBox16, SpeedButton22, Edit22, SpeedButton67, SortButton})
        control->SetShowHint(true);

    OrderTabsBar = Place<TPanel>(this, Panel10, "OrderTabsBar", 0, 32, 1270, 28);
    OrderTabsBar->SetAlign(alTop);
    OrderTabsBar->SetBevelOuter(bvNone);
    TabControl2 = Place<TTabControl>(this, OrderTabsBar, "TabControl2", 4, 2, 600, 26);
    TabControl2->Tabs()->Assign(std::vector<std::string>{" 全部", "未打印", "已打印", "已打未发货", "取号未发货",
                                                         "全部未发货", "已发货", "退款中"});
    // The list starts on tab 1, 未打印, and TabControl5 below starts with no tab, because only one of
    // the two sets the filter at a time. The handler is attached afterwards, so this choice does
    // not open the list while the page is still being built.
    TabControl2->SetTabIndex(1);
    TabControl2->OnChange = [this](TObject* s) { TabControl2Change(s); };
    DeliveryTabsLabel = PlaceCaptioned<TLabel>(this, OrderTabsBar, "DeliveryTabsLabel", "发货单：", 614, 7, 52, 16);
    TabControl5 = Place<TTabControl>(this, OrderTabsBar, "TabControl5", 666, 2, 150, 26);
    TabControl5->Tabs()->Assign(std::vector<std::string>{"未打印", "已打印"});
    TabControl5->SetTabIndex(-1);
    TabControl5->OnChange = [this](TObject* s) { TabControl5Change(s); };
    // Two buttons in one place: the visible one goes to its end of the list and uncovers the other.
    FirstRowButton = PlaceCaptioned<TSpeedButton>(this, OrderTabsBar, "FirstRowButton", "到首行", 826, 2, 56, 24);
    FirstRowButton->OnClick = [this](TObject* s) { FirstRowButtonClick(s); };
    // Created second in the same place, so it lies over FirstRowButton and is the one seen first.
    // Hiding it is enough to uncover the other, which itself stays shown throughout.
    LastRowButton = PlaceCaptioned<TSpeedButton>(this, OrderTabsBar, "LastRowButton", "到末行", 826, 2, 56, 24);
    LastRowButton->OnClick = [this](TObject* s) { LastRowButtonClick(s); };

    // The grid fills what the two bars aligned to the top leave of Panel10. The select box and the
    // search panels have the same parent, which lets them lie over the grid.
    DBGridEh1 = Place<TDBGridEh>(this, Panel10, "DBGridEh1", 0, 60, 1270, 540);
    DBGridEh1->SetAlign(alClient);
    DBGridEh1->SetDataSource(DataSource1);
    // Locked to begin with. MemTableEh1AfterScroll unlocks it on head rows while ManualEntryMode
    // is 1.
    DBGridEh1->SetReadOnly(true);
    // The tick, the buyer ID and the recipient stay in view when the list is scrolled sideways.
    DBGridEh1->SetFrozenCols(3);
    DBGridEh1->SetIndicatorVisible(true);
    DBGridEh1->SetRowHeight(s(39));
    DBGridEh1->SetOddRowColor(qlk::orders::kBaseRowColor);
    DBGridEh1->SetEvenRowColor(qlk::orders::kBaseRowColor);
    DBGridEh1->SetFixedColor(10808302);
    TickImages = Make<TImageList>(this, "TickImages");
    // Drawn once and shared: the tick column of the history grid shows the same pictures.
    DrawTickPictures(TickImages, s(16));
    for (const OrderColumn& design : kOrderColumns) {
        TColumnEh* column = DBGridEh1->Columns()->Add();
        column->SetFieldName(design.field);
        column->Title()->SetCaption(design.title);
        column->SetWidth(s(design.width));
    }
    qlk::orders::FitReadColumns(*DBGridEh1, 3);
    TDBGridColumnsEh& columns = *DBGridEh1->Columns();
    // Looked up by field name and dereferenced at once, so kOrderColumns must keep an entry for
    // 快递.
    qlk::orders::ShowCouriers(*columns.FindColumnByName("快递"), *MemTableEh1, *ADOConnection2);
    columns.Items(0)->SetImageList(TickImages);
    columns.Items(0)->SetAlignment(taCenter);
    // The marker is more than decoration: DBGridEh1TitleClick reads it as the present direction,
    // so the first click on this title turns the list to ascending time.
    columns.Items(3)->Title()->SetSortMarker(smDownEh);
    columns.Items(8)->EditButton()->SetVisible(true);
    // The waybill menu is for head and unmerged rows; an empty list or a merged line opens
    // nothing. The handler gets no coordinates, so the menu opens at the last mouse position noted
    // by the grid's mouse handlers.
    columns.Items(8)->EditButton()->OnClick = [this](TObject*) {
        if (MemTableEh1->IsEmpty() || MemTableEh1->FieldByName("gid")->AsInteger() >= 2) return;
        const TPoint at = DBGridEh1->ClientToScreen(GridMousePos);
        PopupMenu1->Popup(at.X, at.Y);
    };
    DBGridEh1->OnCellClick = [this](TColumnEh* c) { DBGridEh1CellClick(c); };
    DBGridEh1->OnDblClick = [this](TObject* s) { DBGridEh1DblClick(s); };
    DBGridEh1->OnTitleClick = [this](TColumnEh* c) { DBGridEh1TitleClick(c); };
    DBGridEh1->OnColEnter = [this](TObject* s) { DBGridEh1ColEnter(s); };
    DBGridEh1->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { GridMousePos = {x, y}; };
    DBGridEh1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState st, int x, int y) {
        DBGridEh1MouseUp(s, b, st, x, y);
    };
    DBGridEh1->OnDrawColumnCell = [this](TObject* s, const TRect& r, int col, TColumnEh* c, TGridDrawState st) {
        DBGridEh1DrawColumnCell(s, r, col, c, st);
    };
    // A long list is read while the window goes on; the emptied grid says what it waits for.
    ListReadingNotice = qlk::orders::ReadAsideWithNotice(this, Panel10, "ListReadingNotice", *ADOQuery1, "订单");
    MemTableEh1->AfterScroll = [this](TDataSet* d) { MemTableEh1AfterScroll(d); };
    // A window shown opens with the input in the order grid, ready for the arrow keys.
    OnShow = [this, shown = OnShow](TObject* s) {
        // The handler that was set before is copied into the lambda and still runs, ahead of the
        // focus change. Without the copy this assignment would silently replace it.
        if (shown) shown(s);
        FormShow(s);
    };

    // 选择/取消 stands over the tick column's title.
    CheckBox1 = Place<TCheckBox>(this, Panel10, "CheckBox1", 24, 64, 16, 16);
    CheckBox1->SetHint("选择/取消");
    CheckBox1->SetShowHint(true);
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    // Box and grid are siblings, so the box has to be in front to show over the grid's header. The
    // position given at its creation is provisional; the next call computes the real one.
    CheckBox1->BringToFront();
    qlk::orders::KeepSelectBoxOverTickColumn(*DBGridEh1, *CheckBox1);

    // Number panel.
    Panel17 = PlaceHidden<TPanel>(this, Panel10, "Panel17", 200, 60, 420, 36);
    // A second Row, with its own start inside the panel. The seven controls take 330 in width and
    // six gaps of 4, so the last one ends at 6 + 330 + 24 = 360, within the panel's 420.
    Row numbers(this, Panel17, 6, 6);
    ComboBox8 = numbers.Add<TComboBox>("ComboBox8", 50);
    Edit13 = numbers.Add<TEdit>("Edit13", 64);
    CheckBox39 = numbers.Add<TCheckBox>("CheckBox39", 18, 20);
    ComboBox9 = numbers.Add<TComboBox>("ComboBox9", 50);
    Edit14 = numbers.Add<TEdit>("Edit14", 64);
    Button4 = numbers.Add<TButton>("Button4", "确定", 60);
    SpeedButton25 = numbers.Add<TSpeedButton>("SpeedButton25", "×", 24);
    for (TComboBox* box : {ComboBox8, ComboBox9})
        box->Items()->Assign(std::vector<std::string>{">", "=", "<", ">=", "<="});
    ComboBox8->SetText(">");
    // The second operator and number start disabled to match the unticked CheckBox39.
    ComboBox9->SetEnabled(false);
    Edit14->SetEnabled(false);
    CheckBox39->OnClick = [this](TObject* s) { CheckBox39Click(s); };
    Button4->OnClick = [this](TObject* s) { Button4Click(s); };
    SpeedButton25->OnClick = [this](TObject* s) { SpeedButton25Click(s); };

    // Courier panel.
    Panel20 = PlaceHidden<TPanel>(this, Panel10, "Panel20", 260, 5, 230, 190);
    ListBox1 = Place<TListBox>(this, Panel20, "ListBox1", 6, 6, 190, 176);
    ListBox1->OnClick = [this](TObject* s) { ListBox1Click(s); };
    SpeedButton41 = PlaceCaptioned<TSpeedButton>(this, Panel20, "SpeedButton41", "×", 200, 6, 24, 24);
    SpeedButton41->OnClick = [this](TObject* s) { SpeedButton41Click(s); };

    // The panels lie over the grid: they paint their own background.
    for (TPanel* panel : {Panel17, Panel20}) panel->SetColor(clBtnFace);

    // Region panel: provinces in their fixed order, include or exclude, a free text, saved lists.
    Panel16 = PlaceHidden<TPanel>(this, Panel10, "Panel16", 0, 60, 476, 268);
    Panel16->SetColor(clBtnFace);
    // Emptied first, so that the list holds just the boxes made below and index i stands for
    // kProvinces[i].
    ProvinceBoxes.clear();
    for (int i = 0; i < 34; ++i) {
        const std::string name = "CheckBox" + std::to_string(5 + i);
        // Six boxes to a row. For i = 7, 辽宁, column 1 and row 1 give left 8 + 72 = 80 and top 8 +
        // 24 = 32, under the name CheckBox12. The last, i = 33, is CheckBox38 at 224 and 128; it
        // ends at 148, just above the radio group at 156.
        TCheckBox* box = Place<TCheckBox>(this, Panel16, name.c_str(), 8 + (i % 6) * 72, 8 + (i / 6) * 24, 70, 20);
        box->SetCaption(kProvinces[i]);
        ProvinceBoxes.push_back(box);
    }
    RadioGroup3 = Place<TRadioGroup>(this, Panel16, "RadioGroup3", 8, 156, 140, 40);
    RadioGroup3->SetColumns(2);
    RadioGroup3->Items()->Assign(std::vector<std::string>{"包含", "不含"});
    RadioGroup3->SetItemIndex(0);
    CheckBox50 = PlaceCaptioned<TCheckBox>(this, Panel16, "CheckBox50", "其它", 160, 166, 50, 20);
    CheckBox50->Font()->SetColor(clRed);
    Edit24 = Place<TEdit>(this, Panel16, "Edit24", 212, 164, 120, 24);
    SavedRegionsBox = PlaceCaptioned<TGroupBox>(this, Panel16, "SavedRegionsBox", "已添加选项", 8, 200, 300, 56);
    // Both saved lists occupy the same place in the group, so only one can be seen at a time. They
    // are sorted, so an entry's index follows from its text and not from the order of adding;
    // entries are better found by text than by a remembered index.
    ComboBox10 = Place<TComboBox>(this, SavedRegionsBox, "ComboBox10", 8, 22, 284, 24);
    ComboBox22 = Place<TComboBox>(this, SavedRegionsBox, "ComboBox22", 8, 22, 284, 24);
    for (TComboBox* saved : {ComboBox10, ComboBox22}) {
        saved->SetStyle(csDropDownList);
        saved->SetSorted(true);
    }
    BitBtn2 = PlaceCaptioned<TBitBtn>(this, Panel16, "BitBtn2", "删除", 316, 222, 60, 26);
    BitBtn1 = PlaceCaptioned<TBitBtn>(this, Panel16, "BitBtn1", "确定", 382, 222, 60, 26);
    SpeedButton24 = PlaceCaptioned<TSpeedButton>(this, Panel16, "SpeedButton24", "×", 446, 4, 24, 24);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    SpeedButton24->OnClick = [this](TObject* s) { SpeedButton24Click(s); };

    // Menus.
    SortMenu = Make<TPopupMenu>(this, "SortMenu");
    AddItem(this, SortMenu->Items(), nullptr, "品名规格")->OnClick = [this](TObject*) { SortByContents(true); };
    AddItem(this, SortMenu->Items(), nullptr, "时间正序")->OnClick = [this](TObject*) { SortByTime(true); };
    AddItem(this, SortMenu->Items(), nullptr, "时间倒序")->OnClick = [this](TObject*) { SortByTime(false); };
    DownloadModeMenu = Make<TPopupMenu>(this, "DownloadModeMenu");
    AddItem(this, DownloadModeMenu->Items(), nullptr, "全量下载")->OnClick = [this](TObject*) {
        // The flags have to be set before the click, which runs the button's handler at once. 增量下载
        // below does the same with 0.
        Download.FullDownload = Download.FullDownloadStart = 1;
        SpeedButton10->Click();
    };
    AddItem(this, DownloadModeMenu->Items(), nullptr, "增量下载")->OnClick = [this](TObject*) {
        Download.FullDownload = Download.FullDownloadStart = 0;
        SpeedButton10->Click();
    };

    PopupMenu1 = Make<TPopupMenu>(this, "PopupMenu1");
    TMenuItem* waybill = PopupMenu1->Items();
    N4 = AddItem(this, waybill, "N4", "获取单号");
    N5 = AddItem(this, waybill, "N5", "录入单号");
    N1 = AddItem(this, waybill, "N1", "单号向下递增");
    N2 = AddItem(this, waybill, "N2", "单号向下递减");
    N26 = AddItem(this, waybill, "N26", "获取大头笔");
    N6 = AddItem(this, waybill, "N6", "禁止修改");
    // The items above get no handlers here, so their state is worked out at each opening and not
    // fixed now.
    PopupMenu1->OnPopup = [this](TObject*) { EnableHandledItems(PopupMenu1->Items()); };

    PopupMenu2 = Make<TPopupMenu>(this, "PopupMenu2");
    TMenuItem* orders = PopupMenu2->Items();
    N3 = AddItem(this, orders, "N3", "获取电子面单号");
    N10 = AddItem(this, orders, "N10", "取消电子面单号");
    N12 = AddItem(this, orders, "N12", "更新电子面单信息");
    N30 = AddItem(this, orders, "N30", "一单多包");
    AddItem(this, orders, nullptr, "-");
    N22 = AddItem(this, orders, "N22", "拆分订单");
    N11 = AddItem(this, orders, "N11", "添加自由订单");
    MenuItem3 = AddItem(this, orders, "MenuItem3", "修改订单");
    N9 = AddItem(this, orders, "N9", "删除订单");
    AddItem(this, orders, nullptr, "-");
    N27 = AddItem(this, orders, "N27", "自动合并订单");
    N40 = AddItem(this, orders, "N40", "批量备注");
    N42 = AddItem(this, orders, "N42", "批量设置总重量");
    N29 = AddItem(this, orders, "N29", "设为已发货");
    AddItem(this, orders, nullptr, "-");
    N7 = AddItem(this, orders, "N7", "订单导出--简化");
    N25 = AddItem(this, orders, "N25", "订单导出--定制");
    N36 = AddItem(this, orders, "N36", "订单导出--加密");
    N13 = AddItem(this, orders, "N13", "订单导出--抖音发货");
    N16 = AddItem(this, orders, "N16", "订单导出--快手发货");
    AddItem(this, orders, nullptr, "-");
    N18 = AddItem(this, orders, "N18", "录入快递单号");
    N19 = AddItem(this, orders, "N19", "单号向下递增");
    N20 = AddItem(this, orders, "N20", "单号向下递减");
    N28 = AddItem(this, orders, "N28", "获取大头笔");
    N21 = AddItem(this, orders, "N21", "禁止修改");
    N38 = AddItem(this, orders, "N38", "快递追踪");
    N41 = AddItem(this, orders, "N41", "快递详情-三方凭证");
    PopupMenu2->OnPopup = [this](TObject*) {
        // The general rule comes first: run after the line for N29, it would overwrite that item's
        // stricter condition.
        EnableHandledItems(PopupMenu2->Items());
        // 设为已发货 presses 发货, which joins as the shipping commands are built.
        N29->SetEnabled(N29->OnClick && SpeedButton12 && SpeedButton12->OnClick);
    };
}
