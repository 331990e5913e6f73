// The manual order form: its window, fields and their change tracking, the order total, 清空,
// the options and the help. The pickers, goods lines, senders and saves have files of their own.
#include "entry/Unit10.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

#include "core/Databases.h"
#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "entry/domain/ManualOrder.h"
#include "entry/domain/OrderTotal.h"
#include "platform/os/Files.h"
#include "platform/os/System.h"

// Builds the manual order window in code, binds its events and keeps its state. The constructor
// places each panel and its controls first and attaches handlers last, so starting values do not
// count as edits. FormCreate then loads goods and senders and folds the goods area away, and
// FormShow clears the flags of the previous showing. Typing runs through change handlers that mark
// the form, pass goods values on to the order line and, after a key press in an amount box, work
// out the total again. Form1 supplies the connection and holds the options and the OrdersChanged
// flag, so it must exist before this form is constructed.
TForm10* Form10 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// Design measures of the window with the goods area open. kCentredHeight is used just for centring
// on the screen and does not size anything.
constexpr int kWidth = 800;
constexpr int kCentredHeight = 516;
constexpr int kOpenHeight = 528;
constexpr int kTitleHeight = 35;
constexpr int kButtonsHeight = 40;
// With its top at 323 the memo ends at 395. The format buttons and the hint below it reach 395 +
// 25 + 28 = 448, inside the 453 that Panel1 gets.
constexpr int kMemoHeight = 72;

// One entry per displayed line, already wrapped by hand. PlaceHelp joins them with line breaks, so
// the indent at the start of an entry is part of the text.
constexpr const char* kHelpLines[] = {
    "　　收件人信息可直接录入也可一次性复制粘贴到下面订单信息中自动识别。如不能正确识别，请按正确格式",
    "　　调整后再按识别按钮。本软件电子面单获取支持开发区或其它新设区，如不能获取大头笔，请检查是否有",
    "　　错别字或与买家联系确定正确的地址。　　",
    "  　品名可以直接输入也可以选择。基础设置中添加商品简称后即可在此选择。如果是淘宝商品，点刷新按钮",
    "　　后可以自动添加，然后再设置简称。",
    "　　格式1 仅含收件信息。收件人电话地址顺序随意无需分隔，当地址后面紧跟国外、少数民族或其他容易误",
    "　　判的人名或公司简称时多数可根据场景进行识别，为了精确识别也可加空格、逗号等分隔符。",
    "　　因二三级城镇变化较快，二三级城镇应含“市”、“区”或“县”等关键字，省或自治区可省略，省份只",
    "　　含全部或只含前面2到3个字均可识别。如果不含地级市只有省和县级市或县也可自动识别，并自动补全。",
    "　　格式2和3 可含品名和收件信息。品名部分可只有品名也可包含规格和数量，并用空格分隔，与收件信息用",
    "　　换行分隔。如果没有换行也可用逗号分隔，但是品名内不能再含其它逗号。",
    "　　格式1或2或3 如果其中加上发件人信息也可自动识别，如：发件人李思13100000000，需带“发件人”或",
    "　　\"寄件人”关键字。",
    "　　如果一个订单有多件商品可点下面的更多按钮，然后点添加，添加后可直接修改或删除。",
};

// Asks SQLite's own catalogue, with the name bound as a parameter. Views do not count because of
// the type condition, and the comparison is case-sensitive, so the name must be spelled as the
// table was created.
bool TableExists(TADOConnection& connection, const char* table) {
    TADOQuery probe;
    probe.SetConnection(&connection);
    probe.SetSQL(SqlFragment("select name from sqlite_master where type='table' and name=?", {Variant(table)}));
    probe.Open();
    return !probe.IsEmpty();
}

// A red asterisk right of a field the user is expected to fill.
void MarkRequired(TComponent* owner, TWinControl* parent, TControl* field) {
    // The star takes its position from the field's bounds at this moment and does not follow later
    // changes. Name, position and width of the field must therefore be final before the call.
    auto* star = new TLabel(owner);
    star->SetName(field->Name() + "Star");
    star->SetParent(parent);
    star->SetCaption("*");
    star->Font()->SetColor(clRed);
    star->SetBounds(field->Left() + field->Width() + TCustomForm::s(1), field->Top() + TCustomForm::s(4),
                    TCustomForm::s(8), TCustomForm::s(16));
}

// The width a box needs to show `sample` whole in its font: the text, the frame and margins round
// it as the box's own size hint counts them, and the cursor after the last character.
int WidthToShowWhole(const TEdit& box, const char* sample) {
    // The cast is unchecked: the control behind a TEdit has to be a QLineEdit.
    const auto& edit = static_cast<const QLineEdit&>(*box.Widget());
    const QFontMetrics metrics = edit.fontMetrics();
    // QLineEdit bases its size hint on the width of 17 letters x, so taking those away leaves the
    // frame and margins. With an x of 7 pixels and a hint of 131, that is 131 - 119 = 12.
    const int around = edit.sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    const int cursor = edit.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &edit) + 1;
    return metrics.horizontalAdvance(QString::fromUtf8(sample)) + around + cursor;
}

}  // namespace

namespace qlk::entry {

// Builds a candidate from the server time in seconds followed by the last five digits of the tick
// count: 1700000000 and 123456789 give 170000000056789. A tick count of five digits or fewer is
// used whole. secondsLater shifts both the number and the creation time returned with it, which
// lets a caller number several orders apart.
ManualOrderNumber NewManualOrderNumber(const TForm1& main, int secondsLater) {
    const std::int64_t seconds = main.ServerSeconds() + secondsLater;
    const std::string ticks = std::to_string(GetTickCount64());
    const std::string tail = ticks.size() > 5 ? ticks.substr(ticks.size() - 5) : ticks;
    // The entry form lives as long as the program, so the last number given is kept on it.
    static std::string withoutForm;
    // A reference, so the assignment below updates the remembered number wherever it is kept, on
    // the form or in the static.
    std::string& lastIssued = Form10 ? Form10->LastIssuedNumber : withoutForm;
    // What UnusedOrderNumber returns, not the candidate, is remembered and handed out. The next
    // call passes it in again as the last number.
    lastIssued = UnusedOrderNumber(std::to_string(seconds) + tail, lastIssued, *main.ADOConnection2);
    // The time text comes from the seconds and not from the number, so it stays the same if the
    // number had to be changed.
    return {lastIssued, DateTimeToText(UnixToDateTime(seconds))};
}

}  // namespace qlk::entry

TForm10::TForm10(TComponent* owner)
    : TForm(owner),
      table_(std::make_unique<TADOTable>()),
      driver_(std::make_unique<TDataSetDriverEh>()),
      lines_(std::make_unique<TMemTableEh>()),
      linesSource_(std::make_unique<TDataSource>()),
      senders_(std::make_unique<TADOQuery>()) {
    SetName("Form10");
    SetCaption("订单录入");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    // The order of the calls below matters. Panel2 must exist before PlaceOptions puts Panel9 on
    // it, Panel1 before the fields, and Memo1 before PlacePasteArea, which positions its controls
    // from the memo's bottom edge.
    qlk::core::SetDesignSize(this, kWidth, kOpenHeight);
    PlaceTitle();
    PlaceButtons();
    // The height is what title and buttons leave: 528 - 35 - 40 = 453.
    Panel1 = Place<TPanel>(this, this, "Panel1", 0, kTitleHeight, kWidth, kOpenHeight - kTitleHeight - kButtonsHeight);
    Panel1->SetAlign(alClient);
    Panel1->SetBevelOuter(bvNone);
    PlaceFields();
    PlaceGoodsArea();
    PlacePasteArea();
    PlaceHelp();
    PlaceOptions();
    PlaceProvinces();
    PlaceQuantitySplit();
    // ADOQuery2 is a plain pointer to the query that senders_ owns, so it must not be deleted. The
    // table, driver, memory table and data source follow the same pattern in PlaceGoodsArea.
    ADOQuery2 = senders_.get();
    ADOQuery2->SetConnection(Form1->ADOConnection2);
    // Handlers come after all controls are placed, because they are attached through the control
    // pointers and because the defaults set in PlaceFields must not run them.
    BindEvents();
    BindRegionEvents();
    BindGoodsEvents();
    BindSenderEvents();
    BindPasteEvents();
}

void TForm10::PlaceTitle() {
    Image10 = Place<TImage>(this, this, "Image10", 0, 0, kWidth, kTitleHeight);
    Image10->SetAlign(alTop);
    Image10->SetStretch(true);
    qlk::core::PaintTitleBar(Image10);
    Label10 = PlaceCaptioned<TLabel>(this, this, "Label10", "自由订单(智能识别一键录入)", 12, 9, 300, 18);
    Label10->SetTransparent(true);
    Label10->Font()->SetStyle(fsBold);
    SpeedButton3 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton3", "×", kWidth - 26, 6, 22, 22);
    SpeedButton3->SetFlat(true);
    // The title strip drags the window, except over the × at its right end.
    SetDragArea(Rect(0, 0, Image10->Width() - s(28), s(kTitleHeight)));
    for (TControl* strip : std::initializer_list<TControl*>{Image10, Label10})
        strip->OnMouseDown = [this, strip](TObject*, TMouseButton button, TShiftState, int x, int y) {
            // The mouse position is relative to the strip, while the drag area is in form
            // coordinates. A press at 5, 3 inside a label at 12, 9 is tested as 17, 12.
            if (InDragArea(strip->Left() + x, strip->Top() + y)) qlk::core::DragByTitleBar(*this, button);
        };
}

void TForm10::PlaceFields() {
    // Each field gives its column and row, and a last argument of 2 lets it span two columns. The
    // hand-placed extras below repeat 8, 197 and 72 in their positions, so a change here has to be
    // made there too.
    qlk::core::FieldGrid fields(this, Panel1, 8, 6, 197, 26, 72);
    fields.Add(Edit1, "Edit1", "订单编号：", 0, 0);
    fields.Add(Edit2, "Edit2", "创建时间：", 1, 0);
    fields.Add(Edit10, "Edit10", "买家ID：", 2, 0);
    fields.Add(Edit5, "Edit5", "收件人：", 3, 0);
    fields.Add(Edit13, "Edit13", "手机：", 0, 1);
    fields.Add(Edit14, "Edit14", "固话：", 1, 1);
    fields.Add(ComboBox1, "ComboBox1", "省份：", 2, 1);
    fields.Add(ComboBox2, "ComboBox2", "城市：", 3, 1);
    fields.Add(ComboBox3, "ComboBox3", "区县：", 0, 2);
    fields.Add(Edit11, "Edit11", "街道乡镇：", 1, 2);
    fields.Add(Edit9, "Edit9", "具体地址：", 2, 2, 2);
    fields.Add(ComboBox5, "ComboBox5", "品名：", 0, 3, 2);
    fields.Add(Edit15, "Edit15", "规格：", 2, 3);
    fields.Add(Edit6, "Edit6", "编码：", 3, 3);
    fields.Add(Edit17, "Edit17", "单价：", 0, 4);
    fields.Add(Edit3, "Edit3", "数量：", 1, 4);
    fields.Add(Edit18, "Edit18", "折扣：", 2, 4);
    fields.Add(Edit16, "Edit16", "运费：", 3, 4);
    fields.Add(Edit4, "Edit4", "实收总额：", 0, 5);
    fields.Add(Edit19, "Edit19", "备注：", 1, 5);
    fields.Add(ComboBox4, "ComboBox4", "发件人：", 2, 5);
    fields.Add(Edit7, "Edit7", "发件人电话：", 3, 5);
    // Must run before the stars are placed: it moves 收件人, and the star of that box is set from its
    // right edge.
    FitFirstRow();
    for (TControl* field :
         std::initializer_list<TControl*>{ComboBox5, Edit5, ComboBox1, Edit9, ComboBox2, Edit13, Edit14})
        MarkRequired(this, Panel1, field);

    // 保价 is kept as a hidden box with its label. It still takes part in change tracking and is
    // reset by 清空, but RecomputeTotal does not read it.
    Edit8 = PlaceHidden<TEdit>(this, Panel1, "Edit8", 600, 6, 60, 24);
    PlaceHidden<TLabel>(this, Panel1, "Edit8Label", 560, 10, 40, 16)->SetCaption("保价：");
    // Narrowed to make room for the percent sign. Column 2 starts at 8 + 2 * 197 = 402, its box at
    // 474, so a width of 60 ends at 534 and the sign follows at 536.
    Edit18->SetWidth(s(60));
    PlaceCaptioned<TLabel>(this, Panel1, "Edit18Percent", "%", 8 + 2 * 197 + 72 + 62, 114, 14, 16);
    Edit16->SetWidth(s(60));
    CheckBox4 = PlaceCaptioned<TCheckBox>(this, Panel1, "CheckBox4", "到付", 8 + 3 * 197 + 72 + 64, 112, 52, 20);
    // The box starts at 80 and now ends at 130, just before the 代收货款 check box at 134.
    Edit4->SetWidth(s(50));
    CheckBox1 = PlaceCaptioned<TCheckBox>(this, Panel1, "CheckBox1", "代收货款", 8 + 72 + 54, 138, 70, 20);
    // Leaves room for the two sender buttons: the box ends at 551, and the buttons start at 553
    // and 572.
    ComboBox4->SetWidth(s(77));
    SpeedButton15 =
        PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton15", "+", 8 + 2 * 197 + 72 + 79, 136, 18, 24);
    SpeedButton16 =
        PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton16", "−", 8 + 2 * 197 + 72 + 98, 136, 18, 24);
    SpeedButton15->SetHint("添加");
    SpeedButton16->SetHint("删除");
    for (TSpeedButton* button : {SpeedButton15, SpeedButton16}) {
        button->SetShowHint(true);
        button->SetFlat(true);
    }

    // Number and creation time are filled in by code and cannot be typed over.
    Edit1->SetEnabled(false);
    Edit2->SetEnabled(false);
    // These defaults are repeated in SpeedButton7Click, so both places have to agree.
    Edit3->SetText("1");
    Edit8->SetText("0");
    Edit16->SetText("0");
    Edit18->SetText("100");
}

// The order number and the creation time are read whole: their boxes take the width a long
// value needs in the box's font (a Pinduoduo order number, a time to the second), and 买家ID and
// 收件人 share the rest of the row, each label as wide as its text.
void TForm10::FitFirstRow() {
    // Finds a label by the name of its box plus \"Label\". The result is used without a check, so
    // a box passed in must have such a label owned by this form.
    auto LabelOf = [this](TEdit* box) { return static_cast<TControl*>(FindComponent(box->Name() + "Label")); };
    // The right end of the row is read before anything moves, because placing Edit5 later changes
    // the values it comes from.
    const int gap = s(8), rowEnd = Edit5->Left() + Edit5->Width();
    Edit1->SetWidth(std::max(Edit1->Width(), WidthToShowWhole(*Edit1, "000000-000000000000000")));
    int left = Edit1->Left() + Edit1->Width() + gap;
    // Puts a label and its box at the running left edge and moves that edge past them, so the
    // calls must go from left to right.
    auto place = [&](TEdit* box, int boxWidth) {
        TControl* label = LabelOf(box);
        label->SetLeft(left);
        box->SetBounds(left + label->Width() + s(4), box->Top(), boxWidth, box->Height());
        left = box->Left() + box->Width() + gap;
    };
    place(Edit2, std::max(Edit2->Width(), WidthToShowWhole(*Edit2, "0000-00-00 00:00:00")));
    const int labels = LabelOf(Edit10)->Width() + LabelOf(Edit5)->Width() + 2 * s(4);
    // left already lies past the gap after the time box, so one gap between the two pairs remains
    // to be subtracted. With a row end of 792, left at 500, a gap of 8 and labels taking 100, each
    // box gets (792 - 500 - 8 - 100) / 2 = 92. The lower limit of s(60) takes precedence over
    // keeping the row end.
    const int shared = std::max(s(60), (rowEnd - left - gap - labels) / 2);
    place(Edit10, shared);
    place(Edit5, shared);
}

void TForm10::PlaceGoodsArea() {
    // The first member is a reference to the form's own pointer, so the loop fills SpeedButton12
    // and the others directly. PlaceButtons works the same way.
    const struct {
        TSpeedButton*& button;
        const char* name;
        const char* caption;
        int left;
    } lineButtons[] = {{SpeedButton12, "SpeedButton12", "更多︾", 8},
                       {SpeedButton1, "SpeedButton1", "添加", 76},
                       {SpeedButton11, "SpeedButton11", "分单", 144},
                       {SpeedButton2, "SpeedButton2", "删除", 212}};
    for (const auto& b : lineButtons)
        b.button = PlaceCaptioned<TSpeedButton>(this, Panel1, b.name, b.caption, b.left, 166, 64, 24);
    // FormCreate takes the grid's top and height from here to fold the area. The grid ends at 318
    // and the memo starts at 323.
    DBGridEh1 = Place<TDBGridEh>(this, Panel1, "DBGridEh1", 8, 196, 784, 122);
    Memo1 = Place<TMemo>(this, Panel1, "Memo1", 76, 323, 716, kMemoHeight);
    Memo1->SetScrollBars(ssVertical);
    Label73 = PlaceCaptioned<TLabel>(this, Panel1, "Label73", "订单信息：", 8, 330, 64, 16);

    // The lines pass from the table itemp through the driver into the memory table, and from there
    // through the data source to the grid. This method just connects the chain; it opens none of
    // the datasets.
    ADOTable1 = table_.get();
    ADOTable1->SetConnection(Form1->ADOConnection2);
    ADOTable1->SetTableName("itemp");
    DataSetDriverEh1 = driver_.get();
    DataSetDriverEh1->SetProviderDataSet(ADOTable1);
    MemTableEh1 = lines_.get();
    MemTableEh1->SetDataDriver(DataSetDriverEh1);
    DataSource1 = linesSource_.get();
    DataSource1->SetDataSet(MemTableEh1);
    DBGridEh1->SetDataSource(DataSource1);
    const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = {{"gid", " ", 30},          {"品名", "品名", 270}, {"规格", "规格属性", 170},
                   {"编码", "商家编码", 120}, {"单价", "单价", 80},  {"数量", "数量", 70}};
    for (const auto& c : columns) {
        TColumnEh* column = DBGridEh1->Columns()->Add();
        column->SetFieldName(c.field);
        column->Title()->SetCaption(c.title);
        column->SetWidth(s(c.width));
    }
    // Column 0 is gid, because the array above lists it first. It appears as a check box and is
    // read-only, so the grid's own editing leaves it alone; moving it in the array would mean
    // changing this index.
    DBGridEh1->Columns()->Items(0)->SetCheckboxes(true);
    DBGridEh1->Columns()->Items(0)->SetReadOnly(true);
}

void TForm10::PlacePasteArea() {
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton4", "识别", 666, 166, 60, 24);
    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton5", "粘贴", 732, 166, 60, 24);
    // The top of 0 here and on the next controls is a placeholder that PlaceUnderMemo replaces at
    // the end of this method.
    RadioButton1 = PlaceCaptioned<TRadioButton>(this, Panel1, "RadioButton1",
                                                "格式1（收件信息，格式顺序任意，有无分隔符均可）", 76, 0, 316, 20);
    RadioButton2 =
        PlaceCaptioned<TRadioButton>(this, Panel1, "RadioButton2", "格式2（品名+换行+收件信息）", 396, 0, 198, 20);
    RadioButton3 =
        PlaceCaptioned<TRadioButton>(this, Panel1, "RadioButton3", "格式3（收件信息+换行+品名）", 596, 0, 198, 20);
    Label13 = Place<TLabel>(this, Panel1, "Label13", 76, 0, 716, 28);
    // Fixed size, since the hint changes between one line and two when another format is chosen.
    Label13->SetAutoSize(false);
    Label13->Font()->SetColor(clGray);
    PlaceUnderMemo();
}

void TForm10::PlaceUnderMemo() {
    // Has to be called again whenever the memo moves, as FormCreate does. For a memo ending at 395
    // the buttons go to 398 and the hint to 420.
    const int below = Memo1->Top() + Memo1->Height();
    for (TRadioButton* format : {RadioButton1, RadioButton2, RadioButton3}) format->SetTop(below + s(3));
    Label13->SetTop(below + s(25));
}

void TForm10::PlaceButtons() {
    Panel2 = Place<TPanel>(this, this, "Panel2", 0, kOpenHeight - kButtonsHeight, kWidth, kButtonsHeight);
    Panel2->SetAlign(alBottom);
    Panel2->SetBevelOuter(bvNone);
    const struct {
        TSpeedButton*& button;
        const char* name;
        const char* caption;
        int left;
    } buttons[] = {{SpeedButton7, "SpeedButton7", "清空", 8},     {SpeedButton9, "SpeedButton9", "帮助", 62},
                   {SpeedButton13, "SpeedButton13", "选项", 116}, {SpeedButton6, "SpeedButton6", "增单", 642},
                   {SpeedButton8, "SpeedButton8", "确定", 694},   {SpeedButton10, "SpeedButton10", "取消", 746}};
    for (const auto& b : buttons)
        b.button = PlaceCaptioned<TSpeedButton>(this, Panel2, b.name, b.caption, b.left, 7, 50, 26);
}

void TForm10::PlaceHelp() {
    Panel5 = PlaceHidden<TPanel>(this, Panel1, "Panel5", 88, 8, 620, 310);
    Panel5->SetColor(clWhite);
    Memo2 = Place<TMemo>(this, Panel5, "Memo2", 8, 8, 604, 262);
    Memo2->SetReadOnly(true);
    Memo2->SetScrollBars(ssVertical);
    std::string text;
    // Each entry gets a blank line in front of it. The first adds one line break and the later
    // ones two, since the previous line has to be ended as well.
    for (const char* line : kHelpLines) text += std::string(text.empty() ? "" : "\r\n") + "\r\n" + line;
    Memo2->SetText(text);
    Button1 = PlaceCaptioned<TButton>(this, Panel5, "Button1", "关闭", 540, 278, 72, 26);
}

void TForm10::PlaceOptions() {
    // Lies on the button panel between 选项, which ends at 166, and 增单, which starts at 642: 265 +
    // 372 = 637. Its left-aligned caption uses the space before the first check box at 150.
    Panel9 = PlaceHidden<TPanel>(this, Panel2, "Panel9", 265, 0, 372, kButtonsHeight);
    Panel9->SetCaption("点增单或确定后自动清空：");
    Panel9->SetAlignment(taLeftJustify);
    Panel9->SetColor(clWhite);
    CheckBox2 = PlaceCaptioned<TCheckBox>(this, Panel9, "CheckBox2", "品名规格", 150, 10, 74, 20);
    CheckBox3 = PlaceCaptioned<TCheckBox>(this, Panel9, "CheckBox3", "识别信息", 226, 10, 74, 20);
    Button3 = PlaceCaptioned<TButton>(this, Panel9, "Button3", "确定", 302, 8, 40, 24);
    SpeedButton14 = PlaceCaptioned<TSpeedButton>(this, Panel9, "SpeedButton14", "×", 348, 2, 20, 20);
    SpeedButton14->SetFlat(true);
}

void TForm10::BindEvents() {
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton10->OnClick = [this](TObject* s) { SpeedButton10Click(s); };
    SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };
    SpeedButton8->OnClick = [this](TObject* s) { SpeedButton8Click(s); };
    SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
    SpeedButton9->OnClick = [this](TObject* s) { SpeedButton9Click(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    SpeedButton13->OnClick = [this](TObject* s) { SpeedButton13Click(s); };
    SpeedButton14->OnClick = [this](TObject* s) { SpeedButton14Click(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    SpeedButton11->OnClick = [this](TObject* s) { SpeedButton11Click(s); };

    Edit5->OnChange = [this](TObject* s) { Edit5Change(s); };
    Edit9->OnChange = [this](TObject* s) { Edit9Change(s); };
    Edit13->OnChange = [this](TObject* s) { Edit13Change(s); };
    Edit14->OnChange = [this](TObject* s) { Edit14Change(s); };
    // These boxes and the two check boxes below do no more than mark the form as modified.
    for (TEdit* edit : {Edit10, Edit11, Edit2}) edit->OnChange = [this](TObject* s) { Edit10Change(s); };
    for (TCheckBox* box : {CheckBox1, CheckBox4}) box->OnClick = [this](TObject* s) { Edit10Change(s); };
    Edit6->OnChange = [this](TObject* s) { Edit6Change(s); };
    Edit15->OnChange = [this](TObject* s) { Edit15Change(s); };
    Edit3->OnChange = [this](TObject* s) { Edit3Change(s); };
    Edit17->OnChange = [this](TObject* s) { Edit17Change(s); };
    // 备注 and 保价 share this handler but are missing from the key-press list below, so typing in
    // them does not by itself request a new total.
    for (TEdit* edit : {Edit16, Edit19, Edit8, Edit18}) edit->OnChange = [this](TObject* s) { Edit16Change(s); };
    for (TEdit* edit : {Edit17, Edit3, Edit16, Edit18})
        edit->OnKeyPress = [this](TObject* s, wchar_t& key) { Edit17KeyPress(s, key); };
    Edit7->OnChange = [this](TObject* s) { Edit7Change(s); };

    RadioButton1->OnClick = [this](TObject* s) { RadioButton1Click(s); };
    RadioButton2->OnClick = [this](TObject* s) { RadioButton2Click(s); };
    RadioButton3->OnClick = [this](TObject* s) { RadioButton3Click(s); };
}

void TForm10::FormCreate(TObject*) {
    TForm1& main = *Form1;
    // Cleared before the lists are filled, so the form begins as unmodified.
    Modified = 0;

    ComboBox5->Items()->Clear();
    if (TDataSet& goods = *main.ADOQuery4; goods.Active()) {
        const int shortName = goods.FieldByName("简称")->Index(), name = goods.FieldByName("品名")->Index();
        // The short name is offered where there is one, otherwise the full name, so an entry in
        // this list may be either.
        for (int row = 0; row < goods.RecordCount(); ++row) {
            const std::string shortText = goods.RowValue(row, shortName).ToString();
            ComboBox5->Items()->Add(!shortText.empty() ? shortText : goods.RowValue(row, name).ToString());
        }
    }
    ComboBox5->SetItemIndex(0);

    SetLeft((Screen->Width() - s(kWidth)) / 2);
    // Uses the fixed centring height, so the window's position does not depend on whether the
    // goods area is open.
    SetTop((Screen->Height() - s(kCentredHeight)) / 2);

    // The click handlers store 3, 4 and 5 for the three formats. Values 1 and 2 are also shown as
    // format 1, and 0 or anything else outside 1 to 4 as format 3.
    if (main.PasteFormat >= 1 && main.PasteFormat <= 3)
        RadioButton1->SetChecked(true);
    else if (main.PasteFormat == 4)
        RadioButton2->SetChecked(true);
    else
        RadioButton3->SetChecked(true);

    // If this fails, the sender list stays empty, but the layout below is still carried out.
    const bool usable = main.ADOConnection2->Connected() && main.UpdaterStarted == 0 && main.DbOpenFailed == 0;
    if (usable) {
        // The installer creates both tables; a folder without them needs its upgrade.
        const bool complete = TableExists(*main.ADOConnection2, "sendn") && TableExists(*main.ADOConnection2, "itemp");
        // With a table missing and the updater present, control passes to it and the rest of the
        // setup is skipped. Without the updater file the form carries on with no senders.
        if (!complete && FileExists(qlk::core::UpdaterFile(main.AppDir))) {
            main.UpdaterHandOver(true);
            return;
        }
        if (complete) {
            OpenSenders();
            for (ADOQuery2->First(); !ADOQuery2->Eof(); ADOQuery2->Next())
                ComboBox4->Items()->Add(ADOQuery2->FieldByName("sendname")->AsString());
        }
    }

    // The goods area starts closed: the paste box takes the grid's place.
    const int gridHeight = DBGridEh1->Height();
    for (TControl* control : std::initializer_list<TControl*>{SpeedButton1, SpeedButton11, SpeedButton2, DBGridEh1})
        control->SetVisible(false);
    Memo1->SetTop(DBGridEh1->Top());
    Label73->SetTop(Memo1->Top() + s(7));
    PlaceUnderMemo();
    // The window shrinks by the grid's height alone: 528 - 122 = 406 in design measures. The memo
    // moves up by 127, which includes the gap of 5 below the grid.
    SetClientHeight(ClientHeight() - gridHeight);
    // Reopens the area through the button's own handler, so the closed layout has to be complete
    // by now.
    if (main.EntryMoreShown == 1) SpeedButton12->Click();
}

void TForm10::FormShow(TObject*) {
    // These values belong to one showing of the window. The form object outlives it, so they have
    // to be reset here and not in FormCreate.
    SplitDone = SavedSinceShow = ConfirmSaving = 0;
    WrittenOrders.clear();
    // Filling the recipient or address before the window shows sets this flag through the change
    // handlers. Clearing it here makes it stand for edits made from now on.
    Form1->OrdersChanged = 0;
}

void TForm10::FormCloseQuery(TObject*, bool& canClose) {
    // Closing is not refused and nothing is asked, even if fields were edited.
    Modified = 0;
    canClose = true;
}

void TForm10::SpeedButton3Click(TObject* sender) { SpeedButton10Click(sender); }

void TForm10::SpeedButton10Click(TObject* sender) {
    // A deleted line has left the order's rows already, and a saved order still has to pass the
    // merge: both end through the confirmation, which closes the form unless it stops.
    if (LineDeleted == 1 || SavedSinceShow == 1) {
        ConfirmOrder(sender);
        return;
    }
    // With no line deleted and nothing saved since the window was shown, there is nothing to
    // confirm and the typed values are simply dropped.
    Close();
}

// ---- change tracking

void TForm10::Edit5Change(TObject*) {
    Modified = 1;
    // Emptying the box marks the form as modified but does not set OrdersChanged; the address box
    // behaves the same.
    if (!Edit5->Text().empty()) Form1->OrdersChanged = 1;
}

void TForm10::Edit9Change(TObject*) {
    Modified = 1;
    if (!Edit9->Text().empty()) Form1->OrdersChanged = 1;
}

// The openers fill the phones before the window shows: only what follows counts as an edit.
void TForm10::Edit13Change(TObject*) {
    Modified = 1;
    // Unlike the recipient and the address, a phone that is emptied also counts once the window is
    // visible.
    if (Visible()) Form1->OrdersChanged = 1;
}

void TForm10::Edit14Change(TObject* sender) { Edit13Change(sender); }

void TForm10::Edit10Change(TObject*) { Modified = 1; }

// The column name must match a field of the order lines, as used for the grid's columns.
void TForm10::Edit6Change(TObject*) { WriteLineField("编码", Edit6->Text()); }

void TForm10::Edit15Change(TObject*) { WriteLineField("规格", Edit15->Text()); }

void TForm10::Edit3Change(TObject*) {
    // The line is written first because RecomputeTotal reads prices and quantities from the lines,
    // not from these boxes.
    WriteLineField("数量", Edit3->Text());
    RecomputeTotalWhenTyped();
}

void TForm10::Edit17Change(TObject*) {
    WriteLineField("单价", Edit17->Text());
    RecomputeTotalWhenTyped();
}

void TForm10::Edit16Change(TObject*) {
    Modified = 1;
    RecomputeTotalWhenTyped();
}

// The key press comes before the text change it causes, so the flag is set when the change handler
// looks at it. The key itself is passed on untouched.
void TForm10::Edit17KeyPress(TObject*, wchar_t&) { AmountTyped = 1; }

// ---- the order total

void TForm10::RecomputeTotalWhenTyped() {
    // Values put in by code never recompute: Edit4 keeps what the user typed over it.
    if (AmountTyped != 1) return;
    // One key press pays for one recalculation; later changes made by code find the flag cleared.
    AmountTyped = 0;
    RecomputeTotal();
}

void TForm10::RecomputeTotal() {
    // Price and quantity of each line are collected as numbers, and text that is not a number
    // counts as 0. With the line table closed the list stays empty, and the total is still
    // requested from discount and freight.
    std::vector<qlk::entry::LineAmount> amounts;
    if (MemTableEh1->Active()) {
        const int price = MemTableEh1->FieldByName("单价")->Index(),
                  quantity = MemTableEh1->FieldByName("数量")->Index();
        for (int row = 0; row < MemTableEh1->RecordCount(); ++row)
            amounts.push_back({StrToFloatDef(MemTableEh1->RowValue(row, price).ToString(), 0),
                               StrToFloatDef(MemTableEh1->RowValue(row, quantity).ToString(), 0)});
    }
    // If no total comes back, the amount already in the box stays.
    if (const auto total = qlk::entry::OrderTotal(amounts, Edit18->Text(), Edit16->Text()))
        Edit4->SetText(qlk::entry::TotalText(*total));
}

// ---- 清空, options, help

void TForm10::SpeedButton7Click(TObject*) {
    // Order number and creation time are left alone, so the cleared form still belongs to the same
    // order. Setting a text can run its change handler, so clearing the goods boxes also reaches
    // the order line through WriteLineField.
    for (TEdit* edit : {Edit10, Edit5, Edit6}) edit->SetText("");
    ComboBox1->SetText("");
    Edit13->SetText("");
    ComboBox2->SetText("");
    ComboBox3->SetText("");
    for (TEdit* edit : {Edit11, Edit14, Edit9, Edit19}) edit->SetText("");
    Edit18->SetText("100");
    ComboBox5->SetText("");
    Edit13->SetText("");
    Edit15->SetText("");
    Edit8->SetText("0");
    Edit16->SetText("0");
    Edit17->SetText("");
    Edit18->SetText("100");
    Edit3->SetText("1");
    CheckBox1->SetChecked(false);
    CheckBox4->SetChecked(false);
    // Comes after discount, freight, price and quantity, whose handlers could still write a total
    // if a key press had left AmountTyped set.
    Edit4->SetText("");
    ComboBox4->SetText("");
    Edit7->SetText("");
    Memo1->SetText("");
}

void TForm10::SpeedButton9Click(TObject*) {
    Panel5->SetLeft(s(88));
    Panel5->SetTop(s(8));
    Panel5->Show();
    Panel5->BringToFront();
}

void TForm10::Button1Click(TObject*) { Panel5->Hide(); }

void TForm10::SpeedButton13Click(TObject*) {
    // Read from Form1 at each opening, so ticks abandoned with the × are gone the next time.
    CheckBox2->SetChecked(Form1->EntryItemSpec == 1);
    CheckBox3->SetChecked(Form1->EntryRecognize == 1);
    Panel9->SetLeft(s(265));
    Panel9->SetTop(0);
    Panel9->Show();
    Panel9->BringToFront();
}

void TForm10::SpeedButton14Click(TObject*) { Panel9->Hide(); }

void TForm10::Button3Click(TObject*) {
    // This is where the choices take effect. They are stored in Form1's fields as 1 or 0.
    Form1->EntryItemSpec = CheckBox2->Checked() ? 1 : 0;
    Form1->EntryRecognize = CheckBox3->Checked() ? 1 : 0;
    Panel9->Hide();
}

// ---- paste formats

void TForm10::RadioButton1Click(TObject*) {
    // Each format button shows a sample layout and stores its value in Form1, from which
    // FormCreate selects the button again. A new value must therefore be added in both places.
    Label13->SetCaption("省市区县乡镇街道具体地址 收件人 电话");
    Form1->PasteFormat = 3;
}

void TForm10::RadioButton2Click(TObject*) {
    Label13->SetCaption("商品名称\n姓名电话省市区县乡镇街道具体地址");
    Form1->PasteFormat = 4;
}

void TForm10::RadioButton3Click(TObject*) {
    Label13->SetCaption("姓名电话省市区县乡镇街道具体地址\n商品名称");
    Form1->PasteFormat = 5;
}
