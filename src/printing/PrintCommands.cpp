// 快递单打印: the print dialog prepared with the printers and the saved offsets; own templates
// go to the print step of the own engine, component templates to the linked component.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/FormBuild.h"
#include "core/OrderJobs.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/data/ADO.h"
#include "platform/data/SameRow.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "printing/PrintContext.h"
#include "printing/Printers.h"
#include "printing/Unit5.h"
#include "shops/TemplateFiles.h"
#include "shops/Unit2.h"
#include "printing/Unit28.h"
#include "shops/Unit4.h"
#include "shops/Unit6.h"
#include "waybill/Unit12.h"

using namespace qlk::printing;

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

// The printer box: the saved printer of the template, else the default one, among the machine's
// printers, which rm.dba's [printer] keys list.
void FillPrinterBox(const std::string& appDir, const std::string& templateFile, TForm5& dialog) {
    const PrinterList printers = Printers();
    const std::string fallback = printers.defaultName.empty() ? kPdfPrinterName : printers.defaultName;
    TIniFile settings(qlk::core::PrintSettingsFile(appDir));
    settings.BeginUpdate();
    settings.WriteString("printer", "use", printers.defaultName);
    settings.WriteString("printer", "item", Joined(printers.names));
    const std::string saved = settings.ReadString(templateFile, "PrinterName", "");
    dialog.ComboBox1->Items()->Assign(printers.names);
    dialog.ComboBox1->SetText(saved.empty() ? fallback : saved);
    settings.UpdateFile();
}

// A batch the user stopped printed and marked nothing, which the engine says; one stopped by
// another program's restore is told by the program once it has read the new data; any other end
// below 0 is a failure.
void ReportBatchEnd(int result) {
    if (result == kBatchDataSwitched) return;
    if (result == kBatchStopped && Form1->PrintEngine) {
        ShowMessage(Form1->PrintEngine->LastError());
        return;
    }
    ReportEngineFailure();
}

// What the user said, once for all the ticked orders, of the numbers they hold.
struct NumbersPlan {
    std::string templateId;
    BatchNumbers numbers;
    bool replace = false;
    bool reroute = false;
};

// Every ticked order prints with a number of the template's courier: one without gets it first,
// as a single order does; one left without it is left out of the batch. The orders
// are sorted beside the window, and each question is asked once for all the orders it concerns.
NumbersPlan AskAboutHeldNumbers(const ExpressTemplate& t) {
    NumbersPlan plan{.templateId = t.id, .numbers = TickedOrdersNumbers(t, Form1->ProviderMode)};
    const BatchNumbers& numbers = plan.numbers;
    auto agreed = [](const std::string& question) {
        return Application->MessageBox(question, "提示", MB_YESNO) == IDYES;
    };
    plan.replace = !numbers.replace.empty() &&
                   agreed(ReplaceNumbersQuestion(numbers.replace.size(), numbers.replaceNamed, t.name));
    // Declined, a number without routing prints as it is held.
    plan.reroute =
        !numbers.unrouted.empty() && agreed(UnroutedNumbersQuestion(numbers.unrouted.size(), numbers.unroutedNamed));
    return plan;
}

// The orders the run fetches numbers for: those without one, then those whose held numbers the
// user agreed to replace or re-route, with the number each holds.
struct NumbersToFetch {
    std::vector<long long> ids;
    std::unordered_map<long long, std::string> replacing;
};

NumbersToFetch NumbersToFetchOf(NumbersPlan& plan) {
    BatchNumbers& numbers = plan.numbers;
    NumbersToFetch fetch{.ids = std::exchange(numbers.obtain, {})};
    auto replace = [&](const std::vector<long long>& ids) {
        for (long long id : ids) {
            fetch.ids.push_back(id);
            fetch.replacing.emplace(id, numbers.held.at(id));
        }
    };
    if (plan.replace) replace(numbers.replace);
    if (plan.reroute) replace(numbers.unrouted);
    return fetch;
}

// The 订单号 of a row; empty when it is gone.
std::string OrderNoOf(long long id) {
    const std::vector<std::string> orderNo = qlk::data::FirstColumnTexts(
        *Form1->ADOConnection2, SqlFragment("select 订单号 from shou where id=?", {Variant(id)}));
    return orderNo.empty() ? std::string() : orderNo.front();
}

// The ticked orders (`now`, as read after the numbers came) that hold no number of the courier
// are left out of the batch, untick, and the user is told which and why before the rest prints:
// those holding another courier's number, those still without one, and those whose re-routing the
// user agreed to that got no new number (`unnumbered`). False when nothing is left to print.
bool LeaveOutUnnumbered(const BatchNumbers& now, const NumbersPlan& plan, const std::vector<long long>& unnumbered) {
    LeftOutOrders left;
    std::vector<long long> ids;
    auto leaveOut = [&](long long id, std::size_t& count, std::vector<std::string>& named, const std::string& no) {
        ids.push_back(id);
        if (++count <= 10) named.push_back(no.empty() ? OrderNoOf(id) : no);
    };
    auto leaveOutAll = [&](const std::vector<long long>& all, const std::vector<NamedNumber>& known, std::size_t& count,
                           std::vector<std::string>& named) {
        for (std::size_t i = 0; i < all.size(); ++i)
            leaveOut(all[i], count, named, i < known.size() ? known[i].orderNo : std::string());
    };
    leaveOutAll(now.replace, now.replaceNamed, left.otherCourier, left.otherCourierNamed);
    leaveOutAll(now.obtain, now.obtainNamed, left.unnumbered, left.unnumberedNamed);
    if (plan.reroute && !unnumbered.empty()) {
        const std::unordered_set<long long> failed(unnumbered.begin(), unnumbered.end());
        for (long long id : now.unrouted)
            if (failed.contains(id)) leaveOut(id, left.unnumbered, left.unnumberedNamed, {});
    }
    if (ids.empty()) return true;
    std::size_t printing = 0;
    {
        // Nothing printing, the ticks stay as the user left them.
        TADOConnection& db = *Form1->ADOConnection2;
        TADOTransaction untick(&db);
        qlk::data::CachedStatement row = db.Prepared("update shou set gid=0 where id=?1 and gid=1");
        for (long long id : ids) {
            row->Reset();
            row->Bind(1, Variant(id));
            row->Step();
        }
        printing = static_cast<std::size_t>(std::max(TickedOrderCount(), 0));
        if (printing > 0) untick.Commit();
    }
    ShowMessage(LeftOutMessage(left, printing));
    if (printing > 0) return true;
    TForm5::RefreshOrderList();
    return false;
}

// A batch takes its turn among the jobs that write orders; an empty hold when one runs that it
// may not run beside, which the user is told.
qlk::core::OrderWriters::Hold BeginBatch() {
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::PrintBatch)) return {};
    return Form1->RunSession().Writers.TryBegin(qlk::core::OrderJob::PrintBatch);
}

// The batch of waybills in one engine call, once every order holds its number.
void PrintWaybillBatch() {
    TForm1& main = *Form1;
    const int result = main.TaskKeys(tkPrintWaybill, WithServerClock({.row = Form2->MemTableEh1->RecNo(),
                                                                      .id = "0",
                                                                      .text = "",
                                                                      .shopRow = CurrentShopRow(),
                                                                      .dpiIndex = main.DpiIndex,
                                                                      .serial = main.PrintSerial,
                                                                      .listCondition = ListedCondition(),
                                                                      .listOrder = main.List.OrderBy}));
    if (result < 0) {
        ReportBatchEnd(result);
        return;
    }
    main.PrintSerial = result;
    qlk::core::StoreDailySerial(main.AppDir, main.PrintSerial);
    TDataSet& shop = *main.ADOTable1;
    const bool admin = shop.Active() && !shop.IsEmpty() && shop.FieldByName("用户名")->AsString() == "admin";
    if (admin || !OpenShipPromptIfDue(true, 0)) TForm5::RefreshOrderList();
}

// The batch goes on once the number run over its orders has ended: an order the run left without
// a number of the courier is named and left out.
void PrintAfterNumbers(const NumbersPlan& plan, const std::vector<long long>& unnumbered) {
    const qlk::core::OrderWriters::Hold batch = BeginBatch();
    if (!batch) return;
    // The numbers are the courier's of the template chosen when the print was pressed.
    const ExpressTemplate t = CurrentExpressTemplate();
    if (t.id != plan.templateId) {
        ShowMessage("所选模板与已经获取的单号模板不同，请重新选择或先取消已获取的单号！");
        return;
    }
    if (!LeaveOutUnnumbered(TickedOrdersNumbers(t, Form1->ProviderMode), plan, unnumbered)) return;
    PrintWaybillBatch();
}

}  // namespace

void TForm1::CreatePrintCommands() {
    // 快递单预览 joins the print buttons; the download panel makes room for it.
    Panel4->SetWidth(TCustomForm::s(392));
    Panel62->SetLeft(Panel62->Left() + TCustomForm::s(92));
    SpeedButton8 = qlk::core::PlaceCaptioned<TSpeedButton>(this, Panel4, "SpeedButton8", "快递单预览", 300, 4, 90, 32);
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    SpeedButton8->OnClick = [this](TObject* s) { SpeedButton8Click(s); };
    SpeedButton13->OnClick = [this](TObject* s) { SpeedButton13Click(s); };
    SpeedButton14->OnClick = [this](TObject* s) { SpeedButton14Click(s); };
}

void TForm1::SpeedButton14Click(TObject*) {
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) {
        ShowMessage("没有订单数据，无法继续！");
        return;
    }
    Form4->OpenAtDefault();
    TemplateFile = Form4->ADOQuery1->FieldByName("id")->AsString() + ".rmf";
    SetPrinterA();
    TADOQuery& orders = *ADOQuery1;
    qlk::data::LocateSameRow(orders, *MemTableEh1, "id");
    ToHeadRow(orders);
    TaskKeys(tkPreviewNote, WithServerClock({.row = Form4->ADOQuery1->RecNo(),
                                             .id = orders.FieldByName("id")->AsString(),
                                             .text = "",
                                             .shopRow = CurrentShopRow()}));
}

void TForm1::SpeedButton13Click(TObject*) {
    if (!odedit()) return;
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) return;
    Form4->OpenAtDefault();
    TemplateFile = Form4->ADOQuery1->FieldByName("id")->AsString() + ".rmf";
    PrintRun.PrintKind = 1;
    TForm5& dialog = *Form5;
    FillPrinterBox(AppDir, TemplateFile, dialog);
    dialog.Edit3->SetText(
        TIniFile(qlk::core::PrintSettingsFile(AppDir)).ReadString("speed", dialog.ComboBox1->Text(), "0.00"));
    dialog.ReadSavedOffsets(dialog.ComboBox1->Text());
    print();
}

void TForm1::SpeedButton5Click(TObject*) {
    EndFirstRunHighlight();
    TForm5& dialog = *Form5;
    if (dialog.PreviewMode == 0) dialog.PreviewMode = 2;
    if (!odedit()) return;
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) {
        ShowMessage("没有订单数据，请录入！");
        N11Click(nullptr);
        return;
    }
    // The list's ids name other orders once the data was switched under it: nothing is printed
    // from them.
    if (qlk::core::RefusedOnSwitchedData()) return;
    ArchivePending = 1;
    SetPrinterA();
    // A preview from the template window shows the template chosen there.
    if (TemplatePreview == 0) TabControl1Change(this);
    const ExpressTemplate t = CurrentExpressTemplate();
    TemplateFile = t.id + ".rmf";
    if (TemplateFileIsFetched(TemplateFile, ProviderMode, t) &&
        !qlk::shops::FetchTemplateForPrint(*Form2->IdHTTP1, AppDir, t.id))
        return;
    if (t.group == "热敏") waybserch();
    PrintRun.PrintKind = 0;
    dialog.BitBtn2->SetCaption("确定");

    FillPrinterBox(AppDir, TemplateFile, dialog);
    dialog.ReadSavedOffsets(dialog.ComboBox1->Text());

    if (IsOwnEngineTemplate(TemplateFile, ProviderMode, t)) {
        dialog.CheckBox1->Hide();
        print();
        return;
    }
    if (!dialog.initcn()) return;
    dialog.PrintOrderCount = TickedOrderCount();
    TADOQuery& orders = *ADOQuery1;
    if (dialog.PrintOrderCount >= 1)
        orders.Locate("gid", Variant(1));
    else
        qlk::data::LocateSameRow(orders, *MemTableEh1, "id");
    dialog.CheckBox1->Show();
    if (dialog.PrintOrderCount < 2 && OfferParcelChoice(orders)) return;
    qlk::core::OrderWriters::Hold batch;
    if (dialog.PrintOrderCount >= 2 && !(batch = BeginBatch())) return;
    dialog.WaybillNo.clear();
    dialog.Label7->SetCaption(dialog.PrintOrderCount < 2 ? std::string()
                                                         : "1 / " + std::to_string(dialog.PrintOrderCount));
    dialog.ShowModal();
}

void TForm1::print() {
    TForm5& dialog = *Form5;
    TADOQuery& orders = *ADOQuery1;
    if (!orders.Active() || orders.IsEmpty()) return;
    orders.Edit();
    orders.FieldByName("gid")->SetValue(orders.FieldByName("gid")->Value());
    orders.Post();
    dialog.PrintOrderCount = 0;
    if (orders.Locate("gid", Variant(1))) {
        const int located = orders.RecNo();
        for (; !orders.Eof() && dialog.PrintOrderCount <= 1; orders.Next())
            if (orders.FieldByName("gid")->AsInteger() == 1) ++dialog.PrintOrderCount;
        orders.SetRecNo(located);
        // The one ticked order is the one the dialog prints.
        if (dialog.PrintOrderCount == 1) qlk::data::LocateSameRow(*MemTableEh1, orders, "id");
    }
    dialog.Label7->SetCaption("");
    if (dialog.PrintOrderCount <= 1) {
        dialog.ReadSavedOffsets(dialog.ComboBox1->Text());
        if (OfferParcelChoice(orders)) return;
        dialog.WaybillNo.clear();
        dialog.ShowModal();
        return;
    }
    qlk::core::OrderWriters::Hold batch = BeginBatch();
    if (!batch) return;
    if (PrintRun.PrintKind != 0) {
        const int result = TaskKeys(tkPrintNote, WithServerClock({.row = Form4->ADOQuery1->RecNo(),
                                                                  .id = "0",
                                                                  .text = "",
                                                                  .shopRow = CurrentShopRow(),
                                                                  .listCondition = ListedCondition(),
                                                                  .listOrder = List.OrderBy}));
        if (result < 0) {
            ReportBatchEnd(result);
            return;
        }
        TForm5::RefreshOrderList(true);
        return;
    }
    if (RefuseMaskedTickedOrders()) return;
    const ExpressTemplate t = CurrentExpressTemplate();
    if (t.group == "热敏") {
        TDataSet& shop = *ADOTable1;
        auto shopValue = [&shop](const char* column) {
            return shop.Active() && !shop.IsEmpty() ? shop.FieldByName(column)->AsString() : std::string();
        };
        const bool check = NeedsWaybillNumber(t, OrderWaybillOf(orders), true) || !shopValue("sess").empty() ||
                           !shopValue("sesst").empty();
        const std::string shopCourier = shopValue("快递");
        if (check && SubscriptionCheckApplies(t, shopCourier) && t.code != shopCourier) {
            if (waybserch() == 0) return;
            if (Form12->Label7->Visible()) {
                if (!Form6->Visible()) Form12->Show();
                return;
            }
            RefreshShopList();
        }
        NumbersPlan plan = AskAboutHeldNumbers(t);
        if (NumbersToFetch fetch = NumbersToFetchOf(plan); !fetch.ids.empty()) {
            // The numbers come beside the window, in a run that takes its own turn among the jobs
            // that write orders; the batch takes its turn again to print once the run has ended.
            batch.Release();
            Form12->NumbersBeforePrint(std::move(fetch.ids), std::move(fetch.replacing),
                                       [plan = std::move(plan)](const std::vector<long long>& unnumbered) {
                                           PrintAfterNumbers(plan, unnumbered);
                                       });
            return;
        }
        if (!LeaveOutUnnumbered(plan.numbers, plan, {})) return;
    }
    PrintWaybillBatch();
}
