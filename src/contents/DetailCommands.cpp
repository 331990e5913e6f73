// Order commands of the main window that belong with the order contents: the grid's reveal
// buttons, batch remark and total weight over the listed orders and their archived copies,
// and 设为已发货.
#include <exception>
#include <string>

#include "core/Failures.h"
#include "core/FormBuild.h"
#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "orders/domain/OrderTable.h"
#include "platform/os/Log.h"
#include "platform/vcl/Dialogs.h"

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

constexpr const char* kRemarkPrompt = "将所有被选订单统一备注为：";
constexpr const char* kWeightPrompt = "将所有被选订单总重(公斤)统一设置为：";

// The panel floats in the middle of the order list.
void OpenBatchPanel(TPanel& panel, TLabel& promptLabel, const TControl& list, const char* prompt) {
    promptLabel.SetCaption(prompt);
    panel.SetLeft((list.Width() - panel.Width()) / 2);
    panel.Show();
    panel.BringToFront();
}

}  // namespace

void TForm1::CreateDetailCommandControls() {
    Panel63 = PlaceHidden<TPanel>(this, Panel10, "Panel63", 400, 120, 420, 96);
    Panel63->SetParentBackground(false);  // it floats over the order list
    Label69 = PlaceCaptioned<TLabel>(this, Panel63, "Label69", kRemarkPrompt, 16, 14, 390, 18);
    Edit25 = Place<TEdit>(this, Panel63, "Edit25", 16, 38, 388, 24);
    Button6 = PlaceCaptioned<TButton>(this, Panel63, "Button6", "确定", 244, 66, 76, 26);
    Button7 = PlaceCaptioned<TButton>(this, Panel63, "Button7", "取消", 328, 66, 76, 26);
    SpeedButton72 = PlaceCaptioned<TSpeedButton>(this, Panel63, "SpeedButton72", "×", 396, 2, 22, 22);
    SpeedButton72->SetFlat(true);
    Button6->OnClick = [this](TObject* s) { Button6Click(s); };
    Button7->OnClick = [this](TObject* s) { Button7Click(s); };
    SpeedButton72->OnClick = [this](TObject* s) { SpeedButton72Click(s); };
    if (N40) N40->OnClick = [this](TObject* s) { N40Click(s); };
    if (N42) N42->OnClick = [this](TObject* s) { N42Click(s); };
    if (N29) N29->OnClick = [this](TObject* s) { N29Click(s); };

    TDBGridColumnsEh& columns = *DBGridEh1->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        TColumnEh* column = columns.Items(i);
        const std::string field = column->FieldName();
        void (TForm1::*reveal)(TObject*) = field == "姓名"   ? &TForm1::DBGridEh1Columns2EditButtons0Click
                                           : field == "电话" ? &TForm1::DBGridEh1Columns6EditButtons0Click
                                           : field == "地址" ? &TForm1::DBGridEh1Columns5EditButtons0Click
                                                             : nullptr;
        if (reveal) column->EditButtons(0)->OnClick = [this, reveal](TObject* s) { (this->*reveal)(s); };
    }
}

void TForm1::N40Click(TObject*) { OpenBatchPanel(*Panel63, *Label69, *Panel10, kRemarkPrompt); }

void TForm1::N42Click(TObject*) { OpenBatchPanel(*Panel63, *Label69, *Panel10, kWeightPrompt); }

void TForm1::Button7Click(TObject*) { Panel63->Hide(); }

void TForm1::SpeedButton72Click(TObject*) { Panel63->Hide(); }

void TForm1::Button6Click(TObject*) {
    if (!odedit()) return;
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Edit)) return;
    const bool remark = Label69->Caption() == kRemarkPrompt;
    Panel63->Hide();
    TMemTableEh& grid = *MemTableEh1;
    if (grid.Active() && grid.State() != dsBrowse) grid.Post();
    Variant value(Edit25->Text());
    if (!remark) {
        std::int64_t weight = 0;
        if (!TryStrToInt64(Trim(Edit25->Text()), weight) || weight < 0) {
            Panel63->Show();
            ShowMessage("总重量必须输入一个有效的纯数字！");
            return;
        }
        value = Variant(static_cast<long long>(weight));
    }
    const Variant currentTid = grid.Active() && !grid.IsEmpty() ? grid.FieldByName("tid")->Value() : Variant();
    try {
        qlk::orders::StoreOf(RunSession())
            .WriteListed(remark ? "卖家备注" : "总重", value, ListCondition(), currentTid);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("batch remark or weight", e);
        ShowMessage(std::string(remark ? "备注" : "总重量") + "未能保存，" + qlk::core::InOwnWords(e));
        return;
    }
    if (ADOQuery1->Active()) qlk::orders::ReloadOrderList(RunSession());
}

void TForm1::N29Click(TObject*) { SpeedButton12->Click(); }
