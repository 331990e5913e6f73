/*
 * Shows the stock-up list over the whole screen and leads to its template design, preview and
 * print. Rows pass from the query through the dataset driver into a memory table, which feeds the
 * grid; TForm1::SpeedButton23Click opens the query and reopens that table before it shows the
 * window. The window has no frame, so the mouse handlers of its top panel move it and colour the
 * close button, sharing DragX and CloseHot. Printing fills the shared dialog Form5 and the print
 * settings file, then runs that dialog.
 */
#include "printing/Unit13.h"

#include "core/FormBuild.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "printing/PrintContext.h"
#include "printing/Printers.h"
#include "printing/Unit5.h"

TForm13* Form13 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;
using namespace qlk::printing;

namespace {

constexpr const char* kListTemplate = "A4b.rmf";
constexpr TColor kCloseHotColor = clRed;

// The list's engine call: its designer, preview or print over the listed orders' goods.
void ListThroughEngine(int code) {
    // The condition is read from the main window at the click, so the engine works over the orders
    // listed there at that moment and not over this window's memory table.
    Form1->TaskKeys(code, {.row = 1, .shopRow = CurrentShopRow(), .listCondition = Form1->List.ShownRows()});
}

}  // namespace

TForm13::TForm13(TComponent* owner)
    : TForm(owner),
      query_(std::make_unique<TADOQuery>()),
      driver_(std::make_unique<TDataSetDriverEh>()),
      rows_(std::make_unique<TMemTableEh>()),
      source_(std::make_unique<TDataSource>()) {
    SetName("Form13");
    SetCaption("备货单");
    SetBorderStyle(bsNone);
    // This and the similar members below are plain pointers to objects that the unique pointers
    // own, so they must not be deleted.
    ADOQuery1 = query_.get();
    ADOQuery1->SetConnection(Form1->ADOConnection2);
    DataSetDriverEh1 = driver_.get();
    DataSetDriverEh1->SetProviderDataSet(ADOQuery1);
    MemTableEh1 = rows_.get();
    MemTableEh1->SetDataDriver(DataSetDriverEh1);

    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 0, 640, 44);
    Panel1->SetAlign(alTop);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetColor(qlk::core::kTitleBarColor);
    const std::pair<const char*, TSpeedButton**> buttons[] = {
        {"模板编辑", &SpeedButton3}, {"打印预览", &SpeedButton1}, {"打印", &SpeedButton2}, {"导出", &SpeedButton7}};
    const char* const names[] = {"SpeedButton3", "SpeedButton1", "SpeedButton2", "SpeedButton7"};
    // The two arrays are matched by index and must keep the same order. The buttons start at 8,
    // 98, 188 and 278, each 84 wide, which leaves a gap of 6.
    for (int i = 0; i < 4; ++i)
        *buttons[i].second =
            PlaceCaptioned<TSpeedButton>(this, Panel1, names[i], buttons[i].first, 8 + i * 90, 8, 84, 28);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton4", "×", 592, 8, 43, 28);
    SpeedButton4->SetFlat(true);
    SpeedButton4->SetHint("关闭");
    SpeedButton4->SetShowHint(true);
    // This hidden button and the next only hold colours: the font of SpeedButton5 is the close
    // button's colour under the pointer, that of SpeedButton6 its normal one.
    SpeedButton5 = PlaceHidden<TSpeedButton>(this, Panel1, "SpeedButton5", 0, 0, 43, 28);
    SpeedButton5->Font()->SetColor(kCloseHotColor);
    SpeedButton6 = PlaceHidden<TSpeedButton>(this, Panel1, "SpeedButton6", 0, 0, 43, 28);
    SpeedButton4->Font()->SetColor(SpeedButton6->Font()->Color());

    source_->SetDataSet(MemTableEh1);
    DBGridEh1 = Place<TDBGridEh>(this, this, "DBGridEh1", 0, 44, 640, 400);
    DBGridEh1->SetAlign(alClient);
    DBGridEh1->SetDataSource(source_.get());
    DBGridEh1->SetReadOnly(true);
    const std::pair<const char*, int> columns[] = {{"品名", 320}, {"商家编码", 120}, {"规格", 200}, {"数量", 60}};
    for (const auto& [field, width] : columns) {
        TColumnEh* column = DBGridEh1->Columns()->Add();
        column->SetFieldName(field);
        column->Title()->SetCaption(field);
        column->SetWidth(s(width));
    }
    // Column 0 is the product name, so neighbouring rows of one product show it once.
    DBGridEh1->Columns()->Items(0)->SetHideDuplicates(true);

    OnShow = [this](TObject* s) { FormShow(s); };
    Panel1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel1MouseDown(s, b, sh, x, y);
    };
    Panel1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { Panel1MouseMove(s, sh, x, y); };
    Panel1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel1MouseUp(s, b, sh, x, y);
    };
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton4->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        SpeedButton4MouseMove(s, sh, x, y);
    };
}

TForm13::~TForm13() {
    // The grid points at the data source: let it go first.
    DestroyComponents();
}

void TForm13::FormShow(TObject*) {
    // Wherever it was dragged, the list opens over the whole screen.
    SetBounds(0, 0, Screen->Width(), Screen->Height());
    // Placed after SetBounds, because it depends on the new client width. The distance from the
    // right edge grows with the screen's resolution: 48 at 96 pixels per inch, 72 at 144.
    SpeedButton4->SetLeft(ClientWidth() - 48 * Screen->PixelsPerInch() / 96);
}

void TForm13::Panel1MouseDown(TObject*, TMouseButton, TShiftState, int x, int y) {
    DragX = x;
    DragY = y;
}

void TForm13::Panel1MouseMove(TObject*, TShiftState, int x, int y) {
    // A positive DragX means a drag is on. The coordinates belong to the panel, which moves with
    // the window, so the grab point needs no update: grabbed at 100 and moved to 130, the window
    // shifts by 30 and the pointer is at 100 again.
    if (DragX > 0) {
        SetLeft(Left() + x - DragX);
        SetTop(Top() + y - DragY);
        return;
    }
    // A move over the panel means the pointer has left the close button, so its normal colour
    // returns.
    if (CloseHot == 1) {
        SpeedButton4->Font()->SetColor(SpeedButton6->Font()->Color());
        CloseHot = 0;
    }
}

void TForm13::Panel1MouseUp(TObject*, TMouseButton, TShiftState, int, int) { DragX = 0; }

void TForm13::SpeedButton4MouseMove(TObject*, TShiftState, int, int) {
    if (CloseHot != 0) return;
    SpeedButton4->Font()->SetColor(SpeedButton5->Font()->Color());
    CloseHot = 1;
}

void TForm13::SpeedButton4Click(TObject*) {
    Close();
    // The window closes under the pointer, so no move over the panel would reset the colour and
    // the button would still be red when the list opens again.
    SpeedButton4->Font()->SetColor(SpeedButton6->Font()->Color());
    CloseHot = 0;
}

// The template can be designed with an empty list, whereas preview and print need at least one
// row.
void TForm13::SpeedButton3Click(TObject*) { ListThroughEngine(tkDesignStockList); }

void TForm13::SpeedButton1Click(TObject*) {
    if (MemTableEh1->Active() && !MemTableEh1->IsEmpty()) ListThroughEngine(tkPreviewStockList);
}

void TForm13::SpeedButton2Click(TObject*) {
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) return;
    TForm1& main = *Form1;
    TForm5& dialog = *Form5;
    main.TemplateFile = kListTemplate;
    main.PrintRun.PrintKind = 2;
    const PrinterList printers = Printers();
    TIniFile settings(qlk::core::PrintSettingsFile(main.AppDir));
    settings.BeginUpdate();
    // Used when the settings hold no printer for this template. The PDF printer stands in on a
    // machine without a default, so the box does not start blank.
    const std::string fallback = printers.defaultName.empty() ? kPdfPrinterName : printers.defaultName;
    dialog.ComboBox1->Items()->Assign(printers.names);
    dialog.ComboBox1->SetText(settings.ReadString(kListTemplate, "PrinterName", fallback));
    // The engine loads these page settings again for the list's template.
    settings.WriteString(kListTemplate, "AutoLoadSetting", "1");
    // Emptied so that values left from earlier do not stay in force. The two print offsets are not
    // among these keys and are read just below.
    for (const char* key : {"taoda", "DoublePass", "PageCount", "Page_1_TopMargin", "Page_1_LeftMargin",
                            "Page_1_RightMargin", "Page_1_BottomMargin", "Page_1_PageBin", "ColorPrint"})
        settings.WriteString(kListTemplate, key, "");
    dialog.Edit1->SetText(OffsetCentimetres(settings.ReadInteger(kListTemplate, "mmPrintOffsetTop", 0)));
    dialog.Edit2->SetText(OffsetCentimetres(settings.ReadInteger(kListTemplate, "mmPrintOffsetLeft", 0)));
    // The gathered changes are written before the dialog opens, since ShowModal returns only when
    // it closes and a print started from it needs them in the file.
    settings.UpdateFile();
    dialog.CheckBox1->Hide();
    dialog.ShowModal();
}
