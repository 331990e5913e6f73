// 快递单打印: the print dialog prepared with the printers and the saved offsets; own templates
// go to the print step of the own engine, component templates to the linked component.
#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "platform/text/SysUtils.h"
#include "printing/PrintContext.h"
#include "printing/Printers.h"
#include "printing/Unit5.h"
#include "shops/TemplateFiles.h"
#include "shops/Unit2.h"
#include "printing/Unit28.h"

using namespace qlk::printing;

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

}  // namespace

void TForm1::CreatePrintCommands() {
    // 快递单预览 joins the print buttons; the download panel makes room for it.
    Panel4->SetWidth(TCustomForm::s(392));
    Panel62->SetLeft(Panel62->Left() + TCustomForm::s(92));
    SpeedButton8 = qlk::core::PlaceCaptioned<TSpeedButton>(this, Panel4, "SpeedButton8", "快递单预览", 300, 4, 90, 32);
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    SpeedButton8->OnClick = [this](TObject* s) { SpeedButton8Click(s); };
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

    const PrinterList printers = Printers();
    const std::string fallback = printers.defaultName.empty() ? kPdfPrinterName : printers.defaultName;
    {
        TIniFile settings(qlk::core::PrintSettingsFile(AppDir));
        settings.BeginUpdate();
        settings.WriteString("printer", "use", printers.defaultName);
        settings.WriteString("printer", "item", Joined(printers.names));
        const std::string saved = settings.ReadString(TemplateFile, "PrinterName", "");
        dialog.ComboBox1->Items()->Assign(printers.names);
        dialog.ComboBox1->SetText(saved.empty() ? fallback : saved);
        settings.UpdateFile();
    }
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
        orders.SetRecNo(MemTableEh1->RecNo());
    dialog.CheckBox1->Show();
    if (dialog.PrintOrderCount < 2 && WholeNumber(orders, "重量") > 1 &&
        Contains(orders.FieldByName("快递单号")->AsString(), " ")) {
        Form28->ComboBox1->Items()->Assign(ParcelChoices(orders.FieldByName("快递单号")->AsString()));
        Form28->ComboBox1->SetText("全部");
        Form28->Show();
        return;
    }
    dialog.WaybillNo.clear();
    dialog.Label7->SetCaption(dialog.PrintOrderCount < 2 ? std::string()
                                                         : "1 / " + std::to_string(dialog.PrintOrderCount));
    dialog.ShowModal();
}

// Until the own engine's print step is built: the current order through the dialog.
void TForm1::print() {
    TForm5& dialog = *Form5;
    dialog.PrintOrderCount = 0;
    dialog.Label7->SetCaption("");
    dialog.WaybillNo.clear();
    dialog.ShowModal();
}
