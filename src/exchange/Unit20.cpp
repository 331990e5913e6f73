/*
 * Runs one export dialog for four kinds of export, told apart by the form's Tag. OpenForKind
 * stores the kind, loads its formats and note and shows the window; SpeedButton6Click then calls
 * the export of that kind with the position of the chosen format. An export that returns true
 * closes the dialog, while a failed one leaves it open for another try. FitNote has to follow each
 * change of the note, since it places the buttons and the window's lower edge by the note's
 * height.
 */
#include "exchange/Unit20.h"

#include <algorithm>
#include <vector>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "exchange/ExportCommands.h"
#include "exchange/TitleStrip.h"

TForm20* Form20 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

namespace {

struct ExportKind {
    std::vector<std::string> formats;
    const char* note;
};

// The tag is used as an index unchecked and has to be 0 to 3. Exports receive a format's position
// in its kind's list, so the same number can differ: position 1 is 独立xls for kind 0 but csv for
// kind 3.
const ExportKind& KindOf(int tag) {
    static const ExportKind kinds[] = {
        {{"标准xls", "独立xls"}, "注：如果使用标准格式无法导出，请选用独立格式。独立格式导出后可另存为标准格式。"},
        {{"标准xls", "独立xls", "csv"},
         "注：独立格式和csv格式写入程序文件夹中的book.xls和bookl.csv，每次导出都会替换上次的文件。"},
        {{"标准xls", "独立xls"}, "注：如果使用标准格式无法导出，请选用独立格式。"},
        {{"标准xls", "csv"}, "注：如果使用标准格式无法导出，请选用csv格式。"},
    };
    return kinds[tag];
}

TSpeedButton* PlaceButton(TForm20* form, const char* panelName, const char* name, const char* caption, int left,
                          int top) {
    // The button fills its own panel, which is why FitNote moves the parent and not the button.
    auto* panel = Place<TPanel>(form, form, panelName, left, top, 71, 27);
    panel->SetColor(qlk::exchange::kSkyBlue);
    panel->SetBevelOuter(bvNone);
    auto* button = PlaceCaptioned<TSpeedButton>(form, panel, name, caption, 0, 0, 71, 27);
    button->SetFlat(true);
    return button;
}

}  // namespace

TForm20::TForm20(TComponent* owner) : TForm(owner) {
    SetName("Form20");
    SetCaption("订单导出");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 408, 189);
    Panel2 = qlk::exchange::PlaceTitleStrip(this, 408, 31, "订单导出", Label3, SpeedButton5);
    RadioGroup1 = PlaceCaptioned<TRadioGroup>(this, this, "RadioGroup1", "保存格式", 16, 40, 376, 52);
    RadioGroup1->SetColumns(3);
    RadioGroup1->Items()->Assign(std::vector<std::string>{"标准xls", "独立xls", "csv"});
    // Wrapping before the text: the note keeps its width and takes the height its lines need.
    Label1 = Place<TLabel>(this, this, "Label1", 16, 98, 376, 40);
    Label1->SetWordWrap(true);
    Label1->SetCaption("注：仅限于导出手工录入或导入的订单，平台订单可通过卖家中心后台电子面单平台导出。");
    SpeedButton6 = PlaceButton(this, "Panel3", "SpeedButton6", "确定", 210, 150);
    SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };
    SpeedButton1 = PlaceButton(this, "Panel4", "SpeedButton1", "取消", 300, 150);
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    // Needs the note and both buttons, so it cannot run earlier.
    FitNote();
    SaveDialog1 = qlk::core::Make<TSaveDialog>(this, "SaveDialog1");
    SaveDialog1->SetFilter("*.xls|*.xls|*.xlsx|*.xlsx");
    SaveDialog1->SetFileName("book1.xls");
    SaveDialog1->SetDefaultExt("xls");
    OnCreate = [this](TObject* s) { FormCreate(s); };
    // The commands are bound here only if the main form exists already.
    if (Form1) Form1->BindExportCommands();
}

void TForm20::FormCreate(TObject*) { RadioGroup1->SetItemIndex(Form1->ExportFormat); }

void TForm20::OpenForKind(int kind) {
    SetTag(kind);
    const ExportKind& k = KindOf(kind);
    RadioGroup1->Items()->Assign(k.formats);
    // csv is never offered first; a hand-edited negative value leaves nothing chosen.
    const int preferred = Form1->ExportFormat;
    // 0 and 1 stay, 2 becomes 1 and -5 becomes -1. The result fits each kind's list, the shortest
    // having two entries. The items have to be assigned first, or the choice would refer to the
    // old list.
    RadioGroup1->SetItemIndex(preferred <= 1 ? (preferred < 0 ? -1 : preferred) : 1);
    Label1->SetCaption(k.note);
    FitNote();
    Show();
}

void TForm20::FitNote() {
    // Unscaled, a note 40 high gives 98 + 40 + 12 = 150, the buttons' design place, and a window
    // of 150 + 27 + 12 = 189. A note 60 high moves them to 170 and the window to 209.
    const int buttonsTop = std::max(s(150), Label1->Top() + Label1->Height() + s(12));
    for (TSpeedButton* button : {SpeedButton6, SpeedButton1}) button->Parent()->SetTop(buttonsTop);
    SetClientHeight(buttonsTop + SpeedButton6->Height() + s(12));
}

void TForm20::SpeedButton6Click(TObject*) {
    if (!qlk::exchange::AnyOrderTicked(*Form1->ADOQuery1)) {
        ShowMessage("请勾选需要导出的订单！");
        return;
    }
    const int format = RadioGroup1->ItemIndex();
    bool done = false;
    switch (Tag()) {
    case 0: done = ExportSimplified(format); break;
    case 1: done = ExportCustomised(format); break;
    case 2: done = ExportKuaishou(format); break;
    case 3: done = ExportDouyin(format); break;
    // An unknown kind does nothing and leaves the dialog open.
    default: return;
    }
    // The busy window goes whether or not the export succeeded; only success closes the dialog.
    Form3->Hide();
    if (done) Close();
}

void TForm20::SpeedButton1Click(TObject*) { Close(); }
void TForm20::SpeedButton5Click(TObject*) { Hide(); }

void TForm20::Panel2MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    qlk::core::DragByTitleBar(*this, button);
}

void TForm20::Panel2MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }
