// The print dialog: its show, the printer and offset controls, 应用 and 完成, 取消, and 确定,
// which starts a print, pauses and continues a run.
#include "core/Failures.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "platform/data/SameRow.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "waybill/FreightPanel.h"
#include "printing/PrintContext.h"
#include "printing/Unit5.h"
#include "printing/domain/ComponentCommands.h"
#include "printing/domain/PrintMarks.h"
#include "shops/Unit2.h"
#include "shops/Unit6.h"
#include "waybill/Unit12.h"
#include "waybill/Unit27.h"
#include "waybill/WaybillSteps.h"
#include "waybill/domain/NumberBatch.h"
#include "waybill/domain/NumberHolders.h"

using namespace qlk::printing;
using qlk::waybill::CollapseFreightPanel;
using qlk::waybill::CopyFreightValues;
using qlk::waybill::HoldsParcels;

namespace {

const char* const kNoAcknowledgement = "请检查打印机是否正常连接或者在屏幕右下角右键点击打印组件退出后重新打开！";

// The current shop's courier, or empty text when the shop table is closed or has no rows.
std::string ShopCourier() {
    TDataSet& shops = *Form1->ADOTable1;
    return shops.Active() && !shops.IsEmpty() ? shops.FieldByName("快递")->AsString() : std::string();
}

// Worked out afresh at each call from the template file, the provider, the selected template row
// and the print kind, so a change to one of them between two calls can switch a print between the
// component and the own engine.
bool IsComponentPrint() {
    return IsComponentTemplate(Form1->TemplateFile, Form1->ProviderMode, CurrentExpressTemplate(),
                               Form1->PrintRun.PrintKind);
}

}  // namespace

// Rebuilds the dialog from the selected template and the print kind on each show, because the form
// is reused and StartPrint hides several of its controls.
void TForm5::FormShow(TObject*) {
    const ExpressTemplate t = CurrentExpressTemplate();
    Label2->SetCaption(PreviewMode == 1 ? "预览" : "打印");
    Label26->SetCaption(t.gname);
    CollapseFreightPanel(SpeedButton2);
    // A print that ended with 取消 left its buttons as the print had them.
    for (TControl* shown :
         std::initializer_list<TControl*>{GroupBox1, Label8, Label9, CheckBox1, SpeedButton2, panel86, Panel2, Panel3})
        shown->Show();
    BitBtn1->SetCaption("应用");
    SpeedButton4->SetEnabled(true);
    // Has to come before `remainder` is worked out, which hides both labels when Label9 is empty.
    if (UnlimitedNumbers(Form12->Label4->Caption(), Form1->BrandCode)) Label9->SetCaption("无限制");
    // The chosen courier, the numbers left, the courier logo and the freight values belong to a
    // waybill only.
    const bool waybill = Form1->PrintRun.PrintKind == 0;
    const bool remainder = waybill && t.group == "热敏" && !Label9->Caption().empty();
    Label25->SetVisible(waybill);
    Label26->SetVisible(waybill);
    Label8->SetVisible(remainder);
    Label9->SetVisible(remainder);
    CheckBox1->SetVisible(waybill);
    SpeedButton2->SetVisible(waybill);
    BitBtn3->SetEnabled(true);
    // 2 stands for no print started yet: BitBtn3Click warns only on 0 and 继续 advances the run only
    // on 1, so closing an unused dialog gives no printer warning.
    Exchange.PrintAcknowledged = 2;
    if (IsComponentPrint()) {
        // The mode is set before the command goes out, as it is before each SendToComponent here,
        // so that it is in place when an answer comes.
        PrintLinkMode = -2;
        SendToComponent(GetPrinterConfigCommand(ComboBox1->Text()));
    }
}

// Closing ends preview mode, so the next show is a print unless the mode is set again. Code that
// depends on PreviewMode has to read it before calling Close, as StartPrint does.
void TForm5::FormCloseQuery(TObject*, bool& canClose) {
    PreviewMode = 0;
    canClose = true;
}

// Swallows the key whatever it is; once the button reads 完成, any key finishes the print as a click
// would.
void TForm5::FormKeyDown(TObject*, WORD& key, TShiftState) {
    const bool finished = BitBtn1->Caption() == "完成";
    key = 0;
    if (finished) BitBtn1->Click();
}

void TForm5::Image1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    qlk::core::DragByTitleBar(*this, button);
}

void TForm5::Image1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }

void TForm5::UpDown1ChangingEx(TObject*, bool&, short, TUpDownDirection direction) {
    if (direction == updNone) return;
    // Up lowers the top offset, which moves the print up the label: 0.50 becomes 0.40.
    Edit1->SetText(SteppedOffset(Edit1->Text(), direction == updUp ? -0.10 : 0.10));
}

void TForm5::UpDown2ChangingEx(TObject*, bool&, short, TUpDownDirection direction) {
    if (direction == updNone) return;
    // The signs are the reverse of the vertical control's: here up raises the left offset, from
    // 0.50 to 0.60.
    Edit2->SetText(SteppedOffset(Edit2->Text(), direction == updUp ? 0.10 : -0.10));
}

// Offsets are kept per template and printer: the template file names the section, and the
// printer's name with y, x or m appended names the key. Nothing saved reads as 0.
void TForm5::ReadSavedOffsets(const std::string& printer) {
    TIniFile settings(qlk::core::PrintSettingsFile(Form1->AppDir));
    const std::string& section = Form1->TemplateFile;
    const int applied = settings.ReadInteger(section, printer + "m", 0);
    Edit1->SetText(OffsetCentimetres(settings.ReadInteger(section, printer + "y", 0)));
    Edit2->SetText(OffsetCentimetres(settings.ReadInteger(section, printer + "x", 0)));
    Edit4->SetText(std::to_string(applied));
    // A cn-1 template starts at 1.30 horizontally until offsets are saved for this printer.
    // SaveOffsets then writes m as 1, and from there the saved value stands, even a 0.
    if (Contains(CurrentExpressTemplate().id, "cn-1") && applied == 0) Edit2->SetText("1.30");
}

// Another printer has its own saved offsets, and for a component print its own settings to ask
// for.
void TForm5::ComboBox1CloseUp(TObject*) {
    ReadSavedOffsets(ComboBox1->Text());
    if (!IsComponentPrint()) return;
    PrintLinkMode = -2;
    SendToComponent(GetPrinterConfigCommand(ComboBox1->Text()));
}

// Both boxes are checked before the file is opened, so a bad value saves nothing. The plain keys
// hold the printer and offsets last saved for the template; the keys that begin with the printer's
// name keep those of each printer.
bool TForm5::SaveOffsets(bool applied) {
    const std::optional<int> vertical = OffsetUnits(Edit1->Text());
    const std::optional<int> horizontal = OffsetUnits(Edit2->Text());
    if (!vertical || !horizontal) {
        ShowMessage("请输入正确的偏移数值！");
        return false;
    }
    TIniFile settings(qlk::core::PrintSettingsFile(Form1->AppDir));
    settings.BeginUpdate();
    const std::string& section = Form1->TemplateFile;
    const std::string printer = ComboBox1->Text();
    settings.WriteString(section, "PrinterName", printer);
    settings.WriteInteger(section, "mmPrintOffsetTop", *vertical);
    settings.WriteInteger(section, "mmPrintOffsetLeft", *horizontal);
    settings.WriteInteger(section, printer + "y", *vertical);
    settings.WriteInteger(section, printer + "x", *horizontal);
    settings.WriteInteger(section, printer + "m", 1);
    // Only 应用 stores the logo choice. StartPrint passes false, so starting a print leaves the
    // stored choice as it was.
    if (applied) settings.WriteInteger(section, "logo", CheckBox1->Checked() ? 1 : 0);
    settings.UpdateFile();
    return true;
}

// One button with two jobs, told apart by its caption: 完成 closes a finished print, anything else
// applies the offsets and the logo. A change to either caption text therefore changes what the
// click does.
void TForm5::BitBtn1Click(TObject*) {
    if (BitBtn1->Caption() == "完成") {
        qlk::core::StoreDailySerial(Form1->AppDir, Form1->PrintSerial);
        BitBtn1->SetCaption("应用");
        BitBtn3->SetEnabled(true);
        SpeedButton4->SetEnabled(true);
        panel86->Show();
        Panel2->Show();
        // The ship prompt and the refresh exclude each other here: the list is read again only
        // when no prompt opened.
        if (!OpenShipPromptIfDue(true, 0)) RefreshOrderList();
        Close();
        return;
    }
    // Checked ahead of the command below, whose StrToFloat calls need text that is a number.
    if (!OffsetUnits(Edit1->Text()) || !OffsetUnits(Edit2->Text())) {
        ShowMessage("请输入正确的偏移数值！");
        return;
    }
    if (LinkEntryPoints) {
        PrintLinkMode = -1;
        SendToComponent(SetPrinterConfigCommand(PrinterConfigSender::Apply, {.printer = ComboBox1->Text(),
                                                                             .logo = CheckBox1->Checked(),
                                                                             .horizontalCm = StrToFloat(Edit2->Text()),
                                                                             .verticalCm = StrToFloat(Edit1->Text())}));
    }
    // Shows the m key that was just written, so the box agrees with what ReadSavedOffsets would
    // read.
    if (SaveOffsets(true)) Edit4->SetText("1");
}

// The caption goes back to 确定 so that the next click starts a new print instead of continuing a
// paused run. PrintAcknowledged is 0 only after StartPrint began a print that nothing has
// acknowledged since.
void TForm5::BitBtn3Click(TObject*) {
    BitBtn2->SetCaption("确定");
    if (Exchange.PrintAcknowledged == 0) ShowMessage(kNoAcknowledgement);
    // Neither unticks nor queries again: the grid is refilled from the query as it stands.
    RefreshOrderList(false, false);
    Close();
}

void TForm5::SpeedButton4Click(TObject* sender) { BitBtn3Click(sender); }

// Closes and reopens the grid, with a new read of the query between the two if asked for, then
// returns to the former row number where RowAfterRefresh allows it. The place is kept by number,
// not by order, so after a new read the row may hold another order.
void TForm5::RefreshOrderList(bool untickList, bool requery) {
    TMemTableEh& grid = *Form1->MemTableEh1;
    const int recNo = grid.Active() ? grid.RecNo() : 0;
    // The grid's rows go before the list is read again, so a long list is never held twice.
    grid.Close();
    if (requery && Form1->ADOQuery1->Active()) {
        Form1->ADOQuery1->Close();
        Form1->ADOQuery1->Open();
    }
    grid.Open();
    // Its click unticks the listed orders when it was ticked.
    if (untickList) Form1->CheckBox1->SetChecked(false);
    if (const std::optional<int> row = RowAfterRefresh(recNo, grid.RecordCount())) grid.SetRecNo(*row);
}

// The button starts, pauses and continues, and its caption is the only record here of which comes
// next. The printer check and the freight steps run before the caption is looked at, so they apply
// to each of the three.
void TForm5::BitBtn2Click(TObject* sender) {
    const qlk::core::Session& session = Form1->RunSession();
    if (IsComponentPrint() && RefusedVirtualPrinter(session.ProviderMode, ComboBox1->Text())) {
        ShowMessage("拼多多打印组件不支持虚拟打印机，请选择其它打印机！");
        return;
    }
    if (!qlk::waybill::FreightNumbersAcceptable(*this)) return;
    CopyFreightValues(*this, *Form12);
    CopyFreightValues(*this, *Form27);
    if (ComboBox6->Text() == "易碎品") {
        Form27->ComboBox6->SetItemIndex(1);
        Form12->ComboBox6->SetItemIndex(1);
    }
    ComboBox4->SetItemIndex(1);
    qlk::waybill::ComputeFreightValues(*ComboBox5, *ComboBox6, CurrentExpressTemplate().numbo);

    const std::string caption = BitBtn2->Caption();
    if (caption == "继续") {
        BitBtn3->SetEnabled(false);
        SpeedButton4->SetEnabled(false);
        BitBtn2->SetCaption("暂停");
        // The order in flight printed while the run was paused: the run goes on from it.
        if (Exchange.PrintAcknowledged == 1)
            AdvanceRun(runWaitsOnCurrent_);
        else
            prewcn(ComboBox1->Text());
        return;
    }
    // Pausing changes only the buttons. The order already sent is not called back, which is why 继续
    // has to look at whether it was acknowledged in the meantime.
    if (caption == "暂停") {
        BitBtn2->SetCaption("继续");
        BitBtn3->SetEnabled(true);
        SpeedButton4->SetEnabled(true);
        return;
    }
    StartPrint(sender);
}

// Checks the offsets and the recipient first, then resets the run's state, saves the offsets and
// lines up grid and query. From there the print goes to the own engine or to the component, and at
// the component to a preview, a single order or a run.
void TForm5::StartPrint(TObject* sender) {
    qlk::core::Session& session = Form1->RunSession();
    const ExpressTemplate t = CurrentExpressTemplate();
    // Before anything is hidden, so the user can mend the box.
    if (!OffsetUnits(Edit1->Text()) || !OffsetUnits(Edit2->Text())) {
        ShowMessage("请输入正确的偏移数值！");
        return;
    }
    TMemTableEh& grid = session.ListBuffer();
    TADOQuery& orders = session.ListQuery();
    // An own template prints no masked recipient, and takes no number for one: the order the engine
    // prints, the ticked one or the grid's, whose first row carries its recipient.
    if (!IsComponentPrint() && session.PrintRun.PrintKind == 0) {
        // With ticked orders on a 热敏 template the query already stands on the order to print.
        // Otherwise the grid's row decides, so the query is brought to it before the recipient is
        // read.
        if (t.group != "热敏" || PrintOrderCount <= 0) {
            qlk::data::LocateSameRow(orders, grid, "id");
            ToHeadRow(orders);
        }
        if (RefuseMaskedRecipient(orders)) {
            Close();
            return;
        }
    }
    for (TControl* hidden : std::initializer_list<TControl*>{GroupBox1, Label8, Label9, CheckBox1, Panel3})
        hidden->Hide();
    CollapseFreightPanel(SpeedButton2);
    SpeedButton2->Hide();
    // From here a 取消 before any acknowledgement warns about the printer.
    Exchange.PrintAcknowledged = 0;
    runWaitsOnCurrent_ = false;
    SaveOffsets(false);

    if (session.PrintRun.PrintKind == 0 && t.group == "热敏") {
        // When orders are ticked the query leads and the grid follows; when none are, the user's
        // row in the grid leads. Swapping the two would print a different order from the one
        // chosen.
        if (PrintOrderCount > 0)
            qlk::data::LocateSameRow(grid, orders, "id");
        else
            qlk::data::LocateSameRow(orders, grid, "id");
        ToHeadRow(orders);
    }
    if (!IsComponentPrint()) {
        PrintThroughEngine(sender);
        return;
    }

    PrintLinkMode = -1;
    SendToComponent(
        SetPrinterConfigCommand(PrinterConfigSender::PrintStart, {.printer = ComboBox1->Text(),
                                                                  .logo = CheckBox1->Checked(),
                                                                  .logoFlagCount = Exchange.LogoFlagCount,
                                                                  .horizontalCm = StrToFloat(Edit2->Text()),
                                                                  .verticalCm = StrToFloat(Edit1->Text())}));
    // False means that the check has dealt with the click itself, by starting it over or by
    // closing the dialog, so nothing more may be printed here.
    if (!PassSubscriptionCheck(sender)) return;
    if (PreviewMode == 1) {
        Close();
        Form1->prewpt();
        return;
    }
    // A count of 0, with no order ticked, also takes the single path and prints the grid's current
    // row.
    if (PrintOrderCount <= 1)
        PrintOneOrder();
    else
        StartRun(sender);
}

// True lets the print go on, which it does at once when the check does not apply or the template's
// code matches the shop's courier.
bool TForm5::PassSubscriptionCheck(TObject* sender) {
    qlk::core::Session& session = Form1->RunSession();
    const ExpressTemplate t = CurrentExpressTemplate();
    const std::string shopCourier = ShopCourier();
    if (!SubscriptionCheckApplies(t, shopCourier) || t.code == shopCourier) return true;
    if (Form1->waybserch() == 0 && !session.PrintRun.SubscriptionRetryUsed) {
        // Set before the click is repeated, because that click leads back through StartPrint into
        // this function. The second pass finds the flag set and goes on to the label test, so the
        // retry happens once; the first pass then returns false and does not print a second time.
        session.PrintRun.SubscriptionRetryUsed = true;
        BitBtn2Click(sender);
        return false;
    }
    // A visible label stops the print and brings up Form12, unless Form6 is open already.
    if (Form12->Label7->Visible()) {
        Close();
        if (!Form6->Visible()) Form12->Show();
        return false;
    }
    return true;
}

// Prints the order on the grid's row: finds its head row, settles its waybill number through
// NumberForPrint, and then hands it to prewcn.
void TForm5::PrintOneOrder() {
    qlk::core::Session& session = Form1->RunSession();
    TMemTableEh& grid = session.ListBuffer();
    TADOQuery& orders = session.ListQuery();
    const ExpressTemplate t = CurrentExpressTemplate();
    PrintLinkMode = 1;
    Form1->SetPrinterA();
    qlk::data::LocateSameRow(orders, grid, "id");
    if (!qlk::waybill::LocateOrderHead(session.OrderConnection(), orders, orders, "打印")) {
        Close();
        return;
    }
    // The head may be a different row from the one the user stood on, so the grid follows the
    // query back.
    qlk::data::LocateSameRow(grid, orders, "id");
    // A number already chosen, such as one parcel of several, is kept; only "nall" or empty text
    // is replaced by the order's stored number.
    if (WaybillNo == "nall" || WaybillNo.empty()) WaybillNo = Trim(orders.FieldByName("快递单号")->AsString());
    const std::string number = orders.FieldByName("快递单号")->AsString();
    // An order without a number has nothing to compare and goes on to obtain one.
    if (!number.empty() && orders.FieldByName("cpcode")->AsString() != t.wpid) {
        ShowMessage("所选模板与已经获取的单号模板不同，请重新选择或先取消已获取的单号！");
        return;
    }
    // A number the template's platform issued is the template's.
    OrderWaybill shown = OrderWaybillOf(orders);
    shown.number = grid.FieldByName("快递单号")->AsString();
    // The check above has ruled out a number from another template, so a number held at this point
    // is passed as Fitting without asking HeldNumberFor.
    if (NumberForPrint(1, true, false, shown.number.empty() ? HeldNumber::None : HeldNumber::Fitting, shown) > 0) {
        Close();
        return;
    }
    if (!prewcn(ComboBox1->Text())) Close();
}

namespace {

// The rows a spread wrote show its values in `rows`, which stays where it was: only those rows are
// looked for, so the list's length does not count.
void ShowSpreadWaybill(TDataSet& rows, const qlk::waybill::SpreadNumber& spread) {
    // A spread that changed no values or no rows leaves nothing to show.
    if (!rows.Active() || rows.IsEmpty() || spread.values.empty() || spread.rows.empty()) return;
    const int at = rows.RecNo();
    for (long long id : spread.rows)
        if (rows.Locate("id", Variant(id))) rows.TakeStoredValues(spread.values);
    rows.SetRecNo(at);
}

}  // namespace

// Settles which number an order prints with: 0 goes on to print, 1 stops, 2 leaves the order out
// of a run. This form works out the kind of number held; the other takes it from a caller that
// knows it already.
int TForm5::NumberForPrint(int callerMode, bool keepParcelChoice, bool ownEngine, const OrderWaybill& held) {
    return NumberForPrint(callerMode, keepParcelChoice, ownEngine,
                          HeldNumberFor(CurrentExpressTemplate(), held, ownEngine), held);
}

int TForm5::NumberForPrint(int callerMode, bool keepParcelChoice, bool ownEngine, HeldNumber kind,
                           const OrderWaybill& held) {
    qlk::core::Session& session = Form1->RunSession();
    const ExpressTemplate t = CurrentExpressTemplate();
    if (t.group != "热敏") return 0;
    TADOQuery& order = session.ListQuery();
    if (kind == HeldNumber::None) return ObtainWaybillNumber(callerMode, keepParcelChoice);
    // The Pinduoduo service gives no second number to an order that holds one: whatever it holds
    // prints with the print data the service keeps for it.
    if (kind == HeldNumber::Fitting || session.ProviderMode == 4) {
        // An order with several parcels prints with the numbers it has; none is requested or
        // replaced.
        if (HoldsParcels(held.number)) return 0;
        const OrderWaybill stored = OrderWaybillOf(order);
        // Either a destination or its code is enough to count as routed, and a KT template counts
        // as routed with neither.
        const bool routed = !stored.destination.empty() || !stored.destinationCode.empty() || t.numbo == "KT";
        if (ownEngine) {
            // The own engine prints the sort code and the hub from the order: a number without
            // them gets them by a request of its own, when the user agrees, else prints as held.
            if (kind != HeldNumber::Fitting || routed || session.ProviderMode == 4) return 0;
            const std::string question =
                UnroutedNumberQuestion(order.FieldByName("订单号")->AsString(), Trim(held.number));
            if (Application->MessageBox(question, "提示", MB_YESNO) != IDYES) return 0;
            return ReplaceHeldNumber(callerMode);
        }
        // With its routing the component prints the template's number as it stands; without, it
        // prints the number's own print data, which its provider gives again (a number it gives
        // none for prints in the plain form).
        if (kind == HeldNumber::Fitting && routed) return 0;
        if (WaybillNo.empty() || WaybillNo == "nall") WaybillNo = Trim(held.number);
        if (session.ProviderMode == 4) return TakePddPrintData(order) ? 0 : 1;
        // Cleared ahead of the fetch, so that a fetch that brings no data does not leave an
        // earlier order's behind.
        Form12->EncryptedPrintData.clear();
        // Only a failed fetch stops the print; a provider that has no data for the number does
        // not.
        return FetchParcelPrintData() == PrintDataFetch::Failed ? 1 : 0;
    }
    const std::string orderNo = order.FieldByName("订单号")->AsString();
    // Declined, a single order stops; a run leaves it out.
    if (Application->MessageBox(ReplaceNumberQuestion(orderNo, Trim(held.number), t.name), "提示", MB_YESNO) != IDYES)
        return callerMode == 2 ? 2 : 1;
    return ReplaceHeldNumber(callerMode);
}

// Obtains a new number for the order's head row, then carries it to the order's other rows in the
// database and in both lists on screen.
int TForm5::ReplaceHeldNumber(int callerMode) {
    qlk::core::Session& session = Form1->RunSession();
    TADOQuery& order = session.ListQuery();
    const std::string orderNo = order.FieldByName("订单号")->AsString();
    const long long headId = order.FieldByName("id")->AsLargeInt();
    const std::string tid = order.FieldByName("tid")->AsString();
    // Read before the request, which can change this very field: the old number is what tells
    // whether anything was replaced and which rows SpreadWaybill is to look for.
    const std::string replaced = order.FieldByName("快递单号")->AsString();
    const int result = ObtainWaybillNumber(callerMode, false);
    // A failed request passes its result on, and an unchanged number leaves nothing to spread.
    if (result != 0 || order.FieldByName("快递单号")->AsString() == replaced) return result;
    try {
        const qlk::waybill::SpreadNumber spread =
            qlk::waybill::SpreadWaybill(session.OrderConnection(), headId, tid, replaced);
        ShowSpreadWaybill(order, spread);
        // The head row too, where the grid shows it.
        qlk::waybill::SpreadNumber shown = spread;
        // The spread covers the other rows only, so the head's id is added to a copy for the grid,
        // whose own rows do not yet show the new number.
        shown.rows.push_back(headId);
        ShowSpreadWaybill(session.ListBuffer(), shown);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("the replaced number onto the order's other rows", e);
        ShowMessage("订单" + orderNo + "的新单号已取得，但其它商品行未能改为新单号：" + qlk::core::InOwnWords(e));
        // The head row has its new number by now and keeps it; 1 stops the print while the other
        // rows still differ.
        return 1;
    }
    return 0;
}

// The click on Form12 returns nothing, so the caller's mode goes in and the result comes out
// through the session. The result has to be set to 0 first, or an earlier failure would be
// returned again.
int TForm5::ObtainWaybillNumber(int callerMode, bool keepParcelChoice) {
    qlk::core::Session& session = Form1->RunSession();
    session.WaybillCallerMode = callerMode;
    session.WaybillResult = 0;
    // With provider mode 4 and a number in WaybillNo, print data is taken for that number and no
    // new one is requested.
    if (session.ProviderMode == 4 && !WaybillNo.empty()) {
        if (!TakePddPrintData(session.ListQuery())) session.WaybillResult = 1;
    } else {
        Form12->SpeedButton5Click(Form12->SpeedButton5);
        // The number is read from the order's row after the click, unless the caller keeps a
        // parcel choice and WaybillNo really holds one.
        if (!keepParcelChoice || WaybillNo == "nall" || WaybillNo.empty())
            WaybillNo = Trim(session.ListQuery().FieldByName("快递单号")->AsString());
    }
    session.WaybillCallerMode = 0;
    return session.WaybillResult;
}

// Begins a run with the order the query stands on and sends that first one; AdvanceRun takes over
// for the orders after it. The run's list of orders and its count of those left out start afresh
// here.
void TForm5::StartRun(TObject* sender) {
    qlk::core::Session& session = Form1->RunSession();
    TADOQuery& orders = session.ListQuery();
    const ExpressTemplate t = CurrentExpressTemplate();
    BitBtn2->SetCaption("暂停");
    BitBtn3->SetEnabled(false);
    SpeedButton4->SetEnabled(false);
    Exchange.PrintRunIndex = 1;
    PrintLinkMode = 2;
    runOrders_ = {orders.FieldByName("tid")->AsString()};
    runLeftOut_ = 0;
    runLeftOutNamed_.clear();
    WaybillNo = Trim(orders.FieldByName("快递单号")->AsString());
    const OrderWaybill held = OrderWaybillOf(orders);
    // An order whose number already fits needs nothing from the shop's courier, so the check is
    // made only when a number would have to be obtained or replaced.
    if (t.group == "热敏" && HeldNumberFor(t, held, false) != HeldNumber::Fitting) {
        const std::string shopCourier = ShopCourier();
        if (SubscriptionCheckApplies(t, shopCourier) && t.code != shopCourier) {
            session.WaybillResult = 1;
            Form1->N3Click(sender);
            return;
        }
    }
    // Caller mode 2 marks a run: a replacement the user declines then gives 2, which skips the
    // order, where a single print would get 1 and stop.
    const int result = NumberForPrint(2, false, false, held);
    session.WaybillResult = result;
    if (result == 1) return;
    // An order left out of the run: the run goes on with the next one.
    if (result == 2 || !prewcn(ComboBox1->Text())) {
        // An order that prewcn turns down is treated like a declined one: it is noted by its
        // number and the run moves on.
        LeaveOutOfRun(orders.FieldByName("订单号")->AsString());
        AdvanceRun();
    }
}

// Waits for the component's answer before a preview, counting down one step per tick. With
// PreviewTicksLeft at 3, two ticks pass quietly and the third gives up with the printer message.
void TForm5::Timer2Timer(TObject*) {
    if (ReplyArrived != 1) {
        if (--PreviewTicksLeft > 0) return;
        Timer2->SetEnabled(false);
        qlk::os::Log("waybill preview: the component did not answer its settings");
        ShowMessage(kNoAcknowledgement);
        return;
    }
    // Stopped before the preview starts, so that a later tick cannot start it a second time.
    Timer2->SetEnabled(false);
    PrintLinkMode = 0;
    prewcn("");
}
