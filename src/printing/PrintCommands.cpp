// The print commands of the order page.
#include "core/Unit1.h"
#include "printing/PrintContext.h"
#include "printing/Printers.h"
#include "printing/Unit5.h"

void TForm1::CreatePrintCommands() {
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
}

// Until the print command is built: the current order to the component of a component template.
void TForm1::SpeedButton5Click(TObject*) {
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) return;
    SetPrinterA();
    TabControl1Change(this);
    TemplateFile = qlk::printing::CurrentExpressTemplate().id + ".rmf";
    PrintRun.PrintKind = 0;
    const qlk::printing::PrinterList printers = qlk::printing::Printers();
    TForm5& dialog = *Form5;
    dialog.ComboBox1->Items()->Assign(printers.names);
    dialog.ComboBox1->SetText(printers.defaultName.empty() ? qlk::printing::kPdfPrinterName : printers.defaultName);
    if (!dialog.initcn()) return;
    dialog.ShowModal();
}
