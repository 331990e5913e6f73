// The print dialog's show and its 确定 until the print run is built: the show asks the component
// for the printer's settings, 确定 sends the current order's print task, after its number or
// print data where it needs them.
#include "core/Unit1.h"
#include "platform/text/SysUtils.h"
#include "printing/FreightPanel.h"
#include "printing/PrintContext.h"
#include "printing/Unit5.h"
#include "printing/domain/ComponentCommands.h"
#include "waybill/Unit12.h"

void TForm5::FormShow(TObject*) {
    const qlk::printing::ExpressTemplate t = qlk::printing::CurrentExpressTemplate();
    Label2->SetCaption(PreviewMode == 1 ? "预览" : "打印");
    Label26->SetCaption(t.gname);
    qlk::printing::CollapseFreightPanel(SpeedButton3);
    for (TControl* shown : std::initializer_list<TControl*>{GroupBox1, Label8, Label9, CheckBox1, SpeedButton3})
        shown->Show();
    BitBtn3->SetEnabled(true);
    Exchange.PrintAcknowledged = 2;
    if (qlk::printing::IsComponentTemplate(Form1->TemplateFile, Form1->ProviderMode, t, Form1->PrintRun.PrintKind)) {
        PrintLinkMode = -2;
        SendToComponent(qlk::printing::GetPrinterConfigCommand(ComboBox1->Text()));
    }
}

void TForm5::BitBtn2Click(TObject*) {
    TADOQuery& order = *Form1->ADOQuery1;
    PrintLinkMode = 1;
    Exchange.PrintRunIndex = 1;
    Form1->WaybillResult = 0;
    WaybillNo = Trim(order.FieldByName("快递单号")->AsString());
    const qlk::printing::ExpressTemplate t = qlk::printing::CurrentExpressTemplate();
    if (qlk::printing::NeedsWaybillNumber(t, qlk::printing::OrderWaybillOf(order), true)) {
        if (Form1->ProviderMode == 4 && !WaybillNo.empty()) {
            if (!TakePddPrintData()) return;
        } else {
            Form1->WaybillCallerMode = 1;
            Form12->SpeedButton5Click(Form12->SpeedButton5);
            Form1->WaybillCallerMode = 0;
            if (Form1->WaybillResult > 0) return;
            WaybillNo = Trim(order.FieldByName("快递单号")->AsString());
        }
    }
    Exchange.PrintAcknowledged = 0;
    prewcn(ComboBox1->Text());
}
