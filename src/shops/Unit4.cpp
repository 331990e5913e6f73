#include "shops/Unit4.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "shops/domain/TemplateRows.h"
#include "shops/CurrentOrder.h"
#include "shops/TemplateFiles.h"

TForm4* Form4 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::shops::TemplatePath;

TForm4::TForm4(TComponent* owner)
    : TForm(owner), query_(std::make_unique<TADOQuery>()), source_(std::make_unique<TDataSource>()) {
    SetName("Form4");
    SetCaption("发货单模版");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    Font()->SetName("宋体");
    qlk::core::SetDesignSize(this, 718, 468);
    ADOQuery1 = query_.get();
    ADOQuery1->SetConnection(Form1->ADOConnection2);
    ADOQuery1->SQL()->SetText(qlk::shops::kNoteTemplateRows);
    DataSource1 = source_.get();
    DataSource1->SetDataSet(ADOQuery1);

    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 718, 29);
    Image1->SetStretch(true);
    TCanvas* bar = Image1->Canvas();
    bar->Brush()->Color = 0xB07830;
    bar->FillRect(Rect(0, 0, s(718), s(29)));
    Image1->OnMouseDown = [this](TObject* o, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseDown(o, b, sh, x, y);
    };
    Image1->OnMouseUp = [this](TObject* o, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseUp(o, b, sh, x, y);
    };
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "发货单模版", 12, 7, 120, 16);
    Label1->Font()->SetColor(clWhite);
    Label1->Font()->SetStyle(fsBold);
    SpeedButton11 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton11", "×", 688, 2, 26, 25);
    SpeedButton11->SetFlat(true);
    SpeedButton11->OnClick = [this](TObject* o) { SpeedButton11Click(o); };

    DBGridEh2 = Place<TDBGridEh>(this, this, "DBGridEh2", 12, 40, 560, 416);
    DBGridEh2->SetDataSource(DataSource1);
    DBGridEh2->SetReadOnly(true);
    DBGridEh2->SetIndicatorVisible(false);
    TColumnEh* name = DBGridEh2->Columns()->Add();
    name->SetFieldName("name");
    name->Title()->SetCaption("发货单模版名称");
    name->SetWidth(s(440));
    TColumnEh* preset = DBGridEh2->Columns()->Add();
    preset->SetFieldName("默认");
    preset->Title()->SetCaption("默认");
    preset->SetCheckboxes(true);
    preset->SetWidth(s(80));
    DBGridEh2->OnCellClick = [this](TColumnEh* c) { DBGridEh2CellClick(c); };

    struct Command {
        TSpeedButton*& button;
        const char* name;
        const char* caption;
        int top;
        void (TForm4::*handler)(TObject*);
    };
    const Command commands[] = {
        {SpeedButton6, "SpeedButton6", "编辑", 60, &TForm4::SpeedButton6Click},
        {SpeedButton1, "SpeedButton1", "预览", 98, &TForm4::SpeedButton1Click},
        {SpeedButton2, "SpeedButton2", "恢复", 136, &TForm4::SpeedButton2Click},
        {SpeedButton3, "SpeedButton3", "设为默认", 174, &TForm4::SpeedButton3Click},
        {SpeedButton4, "SpeedButton4", "确定", 384, &TForm4::SpeedButton4Click},
        {SpeedButton5, "SpeedButton5", "关闭", 422, &TForm4::SpeedButton5Click},
    };
    for (const Command& command : commands) {
        command.button =
            PlaceCaptioned<TSpeedButton>(this, this, command.name, command.caption, 592, command.top, 110, 30);
        command.button->OnClick = [this, handler = command.handler](TObject* o) { (this->*handler)(o); };
    }
}

TForm4::~TForm4() { DestroyComponents(); }

void TForm4::OpenAtDefault() {
    if (!ADOQuery1->Active()) ADOQuery1->Open();
    ADOQuery1->Locate("默认", Variant(true), Form1->LocateOpts);
}

void TForm4::CallEngine(int operation) {
    TForm1& main = *Form1;
    const std::string order = qlk::shops::CurrentOrderFirstRowId(*main.ADOQuery1, *main.MemTableEh1);
    main.TaskKeys(operation, {.row = ADOQuery1->RecNo(),
                              .id = order,
                              .text = "",
                              .shopRow = main.ADOTable1->Active() ? main.ADOTable1->RecNo() : 0});
}

void TForm4::SpeedButton6Click(TObject*) {
    if (!ADOQuery1->Active() || ADOQuery1->IsEmpty()) return;
    const std::string id = ADOQuery1->FieldByName("id")->AsString();
    // The layout before the first edit stays as the pristine copy.
    qlk::shops::CopyIfMissing(TemplatePath(Form1->AppDir, id, ".rmf"), TemplatePath(Form1->AppDir, id, ".rmo"));
    CallEngine(tkDesignNote);
}

void TForm4::SpeedButton1Click(TObject*) {
    if (Form1->MemTableEh1->RecNo() < 1) {
        ShowMessage("请先录入订单！");
        return;
    }
    if (!ADOQuery1->Active() || ADOQuery1->IsEmpty()) return;
    CallEngine(tkPreviewNote);
}

void TForm4::SpeedButton2Click(TObject*) {
    if (!ADOQuery1->Active() || ADOQuery1->IsEmpty()) return;
    const std::string name = ADOQuery1->FieldByName("name")->AsString();
    if (Application->MessageBox("模板-" + name + "将被恢复到初始状态，是否继续？", "", MB_YESNO) != IDYES) return;
    const std::string id = ADOQuery1->FieldByName("id")->AsString();
    qlk::shops::CopyOver(TemplatePath(Form1->AppDir, id, ".rmo"), TemplatePath(Form1->AppDir, id, ".rmf"));
}

void TForm4::SpeedButton3Click(TObject*) {
    if (!ADOQuery1->Active() || ADOQuery1->IsEmpty()) return;
    // Templates are known by name (a template a user adds has no id).
    const Variant name = ADOQuery1->FieldByName("name")->Value();
    TADOConnection& db = *Form1->ADOConnection2;
    bool stored = false;
    {
        // Exactly one default at every moment another reader can see. The row is read again after
        // the update: the cached one still shows the old flag, and posting it unchanged writes
        // nothing.
        TADOTransaction transaction(&db);
        db.Execute("update report set 默认=0 where (\"group\"='发货单')");
        ADOQuery1->Close();
        ADOQuery1->Open();
        if (ADOQuery1->Locate("name", name)) {
            ADOQuery1->Edit();
            ADOQuery1->FieldByName("默认")->SetAsBoolean(true);
            ADOQuery1->Post();
            transaction.Commit();
            stored = true;
        }
    }
    if (stored) return;
    // Another program removed the template meanwhile: nothing changed, the list shows what is stored.
    ADOQuery1->Close();
    ADOQuery1->Open();
}

void TForm4::DBGridEh2CellClick(TColumnEh*) {
    if (DBGridEh2->SelectedIndex() == 1) SpeedButton3Click(this);
}

void TForm4::SpeedButton4Click(TObject*) { Close(); }
void TForm4::SpeedButton5Click(TObject*) { Close(); }
void TForm4::SpeedButton11Click(TObject*) { Close(); }

void TForm4::Image1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft) return;
    ReleaseCapture();
    StartSystemMove();
}

void TForm4::Image1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }
