// 快递单预览: a component template's preview through the print dialog and the component's
// picture; an own template's preview on screen through the print engine.
#include "core/Unit1.h"
#include "platform/data/SameRow.h"
#include "platform/text/SysUtils.h"
#include "printing/PrintContext.h"
#include "printing/Printers.h"
#include "printing/Unit5.h"
#include "printing/domain/ComponentCommands.h"
#include "printing/domain/PrintComponents.h"
#include "shops/CurrentOrder.h"
#include "shops/TemplateFiles.h"
#include "shops/Unit2.h"
#include "shops/Unit6.h"
#include "waybill/Unit12.h"
#include "printing/Unit28.h"

using namespace qlk::printing;

// Takes one of two ways. A template of the own engine is previewed at once through TaskKeys; for
// other templates the print dialog's route is started by clicking SpeedButton5.
void TForm1::SpeedButton8Click(TObject*) {
    TForm5& dialog = *Form5;
    if (TemplatePreview == 0) TabControl1Change(this);
    const ExpressTemplate t = CurrentExpressTemplate();
    if (IsOwnEngineTemplate(t.id + ".rmf", ProviderMode, t)) {
        // A preview shows the order; it never prints it.
        TemplatePreview = 0;
        if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) {
            ShowMessage("没有订单数据，请录入或切换到店铺点击上面的下载按钮下载订单！");
            N11Click(nullptr);
            return;
        }
        TemplateFile = t.id + ".rmf";
        if (!qlk::shops::FetchTemplateForPrint(*Form2->IdHTTP1, AppDir, t.id)) return;
        // shopRow is 0 when ADOTable1 is closed, so no record number is asked of a closed table.
        TaskKeys(tkPreviewWaybill, {.row = Form2->MemTableEh1->RecNo(),
                                    .id = qlk::shops::CurrentOrderFirstRowId(*ADOQuery1, *MemTableEh1),
                                    .text = "",
                                    .shopRow = ADOTable1->Active() ? ADOTable1->RecNo() : 0,
                                    .dpiIndex = DpiIndex});
        return;
    }
    // Click runs its handler before it returns, so the mode has to be set first, and the clean-up
    // below comes after the handler has finished.
    dialog.PreviewMode = 1;
    SpeedButton5->Click();
    // However the preview ended, the next one starts afresh; a parcel choice still open goes on.
    TemplatePreview = 0;
    // While Form28 is open its 确认 has yet to open the print dialog, which still needs PreviewMode
    // at 1.
    if (!Form28->Visible()) dialog.PreviewMode = 0;
}

// Readies the current order and sends the component the printer's settings. The picture isn't
// requested here: Timer2 does that once the component has answered. Templates that aren't the
// component's end quietly after the numbering step.
void TForm1::prewpt() {
    TForm5& dialog = *Form5;
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) {
        ShowMessage("没有订单数据，请录入或切换到店铺点击上面的下载按钮下载订单！");
        N11Click(nullptr);
        return;
    }
    TADOQuery& orders = *ADOQuery1;
    SetPrinterA();
    // The order's waybill is read from the query's current row below, so the query must stand on
    // the head row first.
    ToHeadRow(orders);
    if (TemplatePreview == 0) TabControl1Change(this);
    const ExpressTemplate t = CurrentExpressTemplate();
    TemplateFile = t.id + ".rmf";
    if (TemplateFileIsFetched(TemplateFile, ProviderMode, t) &&
        !qlk::shops::FetchTemplateForPrint(*Form2->IdHTTP1, AppDir, t.id))
        return;
    const OrderWaybill held = OrderWaybillOf(orders);
    if (t.group == "热敏" && TemplatePreview == 0) {
        const std::string shopCourier =
            ADOTable1->Active() && !ADOTable1->IsEmpty() ? ADOTable1->FieldByName("快递")->AsString() : "";
        // The subscription matters only when a new number may be needed: an order whose number
        // already fits skips the check, and so does a template whose code equals the shop's
        // courier.
        if (HeldNumberFor(t, held, false) != HeldNumber::Fitting && SubscriptionCheckApplies(t, shopCourier) &&
            t.code != shopCourier) {
            if (waybserch() == 0) return;
            if (Form12->Label7->Visible()) {
                if (!Form6->Visible()) Form12->Show();
                return;
            }
        }
        dialog.WaybillNo = orders.FieldByName("快递单号")->AsString();
        // Previewing can thus give the order a number or replace another courier's. On 1 the user
        // has already been told, so no message follows.
        if (dialog.NumberForPrint(1, false, false, held) == 1) return;
    }
    TemplatePreview = 0;
    // Numbering may have moved the query or changed its rows, so it is put back on the grid's row
    // by id before the number is read again below.
    qlk::data::LocateSameRow(orders, *MemTableEh1, "id");
    ToHeadRow(orders);
    if (!IsComponentTemplate(TemplateFile, ProviderMode, t)) return;

    if (!dialog.initcn()) return;
    dialog.WaybillNo = Trim(orders.FieldByName("快递单号")->AsString());
    const std::string systemDefault = Printers().defaultName;
    // The system's default printer goes first; the dialog's choice serves only when there is none.
    const std::string printer = systemDefault.empty() ? dialog.ComboBox1->Text() : systemDefault;
    const std::string command = SetPrinterConfigCommand(PrinterConfigSender::Preview,
                                                        {.printer = printer, .logo = dialog.CheckBox1->Checked()});
    // All of this is set before sending: an earlier reply must not pass for this one's answer, and
    // the wait starts with its full count of ticks.
    dialog.PrintLinkMode = -1;
    dialog.ReplyArrived = 0;
    dialog.PreviewTicksLeft = TForm5::kPreviewWaitTicks;
    dialog.Timer2->SetEnabled(true);
    const TForm5::SendOutcome sent = dialog.SendRelinking(command, "waybill preview");
    if (sent == TForm5::SendOutcome::Sent) return;
    // Nothing reached the component, so no answer will come.
    dialog.Timer2->SetEnabled(false);
    // After NotLinked the user already knows why, so only NotSent needs a message.
    if (sent == TForm5::SendOutcome::NotSent) ShowMessage(ComponentUnreachableMessage());
}
