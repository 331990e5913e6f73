// The print dialog's show and its 确定 until the print run is built: the show asks the component
// for the printer's settings, 确定 sends the current order's print task.
#include "core/Unit1.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "printing/FreightPanel.h"
#include "printing/PrintContext.h"
#include "printing/Unit5.h"
#include "printing/domain/ComponentCommands.h"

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
    PrintLinkMode = 1;
    WaybillNo = Trim(Form1->ADOQuery1->FieldByName("快递单号")->AsString());
    Exchange.PrintAcknowledged = 0;
    prewcn(ComboBox1->Text());
}

void TForm5::prewcn(const std::string& printer) {
    qlk::os::Log("print task asked for; the print tasks are not built yet");
    PrewcnCalls.push_back(printer);
}

std::string TForm5::pddqury() {
    qlk::os::Log("Pinduoduo print data asked for; the query is not built yet");
    ++PddquryCalls;
    return {};
}
