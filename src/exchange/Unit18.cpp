/*
 * Builds the import dialog and sends the file named in Edit2 down one of three roads. The checked
 * radio button gives the kind, ChooseImportRoad turns kind and file name into a road, and
 * SpeedButton6Click starts the fixed-format worker, the any-format reader or the unpacking of an
 * exchange file. SetImportRunning brackets a run: it takes the import's turn among the order
 * writers, locks the buttons and gives the turn back at the end. The exchange road advances in
 * timer ticks, with exchange_ holding its work until Timer1Timer finishes it or a cancel drops it.
 */
#include "exchange/Unit18.h"

#include "core/OrderJobs.h"
#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/Unit3.h"
#include "exchange/ExchangeImport.h"
#include "contents/domain/ListContents.h"
#include "exchange/ImportSteps.h"
#include "exchange/ImportThread.h"
#include "exchange/TitleStrip.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/text/SysUtils.h"

TForm18* Form18 = nullptr;

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;
using qlk::exchange::ImportKind;
using qlk::exchange::ImportRoad;

namespace {

// A filter is a description and its patterns, parted by a bar; here the patterns serve as their
// own description.
const char* const kAllSheetsFilter = "*.xls;*.xlsx;*.csv;*.txt|*.xls;*.xlsx;*.csv;*.txt";
const char* const kWorkbooksFilter = "*.xls;*.xlsx;*.csv|*.xls;*.xlsx;*.csv";

// The help text, one entry per line of the memo.
const char* const kHelpLines[] = {
    "", "1、普通订单可以导入任意格式订单也可以按固定格式导入。任意格式 Excel后缀名可以是",
    "", "xls或xlsx。任意格式导入时可以自动识别每列对应关系，无需固定模板，如有非常见列名",
    "", "识别有误，可手动调整。为了保证兼容Excel的各种版本，固定格式可另存为.csv文件。也",
    "", "可以用记事本录入后保存为.txt文件。如用记事本编辑可以使用逗号分隔。多笔订单另起一",
    "", "行，每条占一行。使用csv或txt文件即使exce未安装或安装不完整也可成功导入。参考格式",
    "", "模板仅用于参照，不必与模板列数或列名完全相同。",
    "", "2、淘宝订单可进入淘宝或天猫卖家中心已卖出宝贝，点击批量导出-生成报表-下载订单报",
    "", "表-下载宝贝报表。导入成功后，如显示更早日期的订单，请先设置起始日期，再点查询按",
    "", "钮。",
};

// Gives a label the look of a link only; the caller has to set OnClick for it to do anything.
TLabel* PlaceLink(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left, int top) {
    auto* link = PlaceCaptioned<TLabel>(owner, parent, name, caption, left, top, 120, 16);
    link->SetAutoSize(true);
    link->Font()->SetStyle(fsUnderline);
    link->SetCursor(crHandPoint);
    return link;
}

void OpenPage(const std::string& address) {
    if (!qlk::os::OpenDocument(address)) qlk::os::Log("import dialog: the default browser did not open " + address);
}

}  // namespace

TForm18::TForm18(TComponent* owner) : TForm(owner) {
    SetName("Form18");
    SetCaption("订单导入");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetColor(qlk::exchange::kSkyBlue);
    qlk::core::SetDesignSize(this, 511, 259);

    Panel2 = qlk::exchange::PlaceTitleStrip(this, 511, 31, "订单导入", Label3, SpeedButton5);

    // The title strip's 31 and this panel's 228 make up the design height of 259.
    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 31, 511, 228);
    Panel1->SetAlign(alClient);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetColor(qlk::exchange::kSkyBlue);
    RadioButton2 = PlaceCaptioned<TRadioButton>(this, Panel1, "RadioButton2", "普通订单", 16, 5, 90, 17);
    RadioButton1 = PlaceCaptioned<TRadioButton>(this, Panel1, "RadioButton1", "微店订单", 112, 5, 80, 17);
    RadioButton4 = PlaceCaptioned<TRadioButton>(this, Panel1, "RadioButton4", "京东订单", 112, 24, 80, 17);
    RadioButton3 = PlaceHidden<TRadioButton>(this, Panel1, "RadioButton3", 16, 45, 300, 17);
    RadioButton3->SetCaption("加密订单（仅用于快递网点导入客户订单）");
    // Checked before OnClick is assigned, so this default cannot run a handler and overwrite
    // Form1->ImportMode before FormCreate has read it.
    RadioButton1->SetChecked(true);
    RadioButton2->OnClick = [this](TObject* s) { RadioButton2Click(s); };
    RadioButton1->OnClick = [this](TObject* s) { RadioButton1Click(s); };
    RadioButton4->OnClick = [this](TObject* s) { RadioButton4Click(s); };
    RadioButton3->OnClick = [this](TObject* s) { RadioButton3Click(s); };
    Label4 = PlaceLink(this, Panel1, "Label4", "点击下载报表文件", 200, 5);
    Label4->OnClick = [this](TObject* s) { Label4Click(s); };
    SpeedButton9 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton9", " 帮 助", 413, 2, 60, 22);
    SpeedButton9->SetFlat(true);
    SpeedButton9->OnClick = [this](TObject* s) { SpeedButton9Click(s); };

    Label2 = PlaceCaptioned<TLabel>(this, Panel1, "Label2", "订单报表文件：", 20, 80, 96, 16);
    Edit1 = Place<TEdit>(this, Panel1, "Edit1", 116, 77, 333, 21);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton1", "…", 448, 73, 28, 27);
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    Label1 = PlaceCaptioned<TLabel>(this, Panel1, "Label1", "宝贝报表文件：", 20, 121, 96, 16);
    Edit2 = Place<TEdit>(this, Panel1, "Edit2", 116, 119, 333, 21);
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton2", "…", 448, 115, 28, 27);
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    Label5 = PlaceLink(this, Panel1, "Label5", "下载模板", 118, 104);
    Label5->OnClick = [this](TObject* s) { Label5Click(s); };
    Label6 = PlaceCaptioned<TLabel>(this, Panel1, "Label6", "一般无需模板可直接识别导入，", 175, 104, 170, 16);
    Label6->SetAutoSize(true);
    Label7 = PlaceLink(this, Panel1, "Label7", "如无法导入请下载安装excel", 342, 104);
    Label7->OnClick = [this](TObject* s) { Label7Click(s); };
    SpeedButton6 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton6", "导入", 220, 176, 75, 27);
    SpeedButton6->SetFlat(true);
    SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    OpenDialog1->SetFilter("*.csv|*.csv");
    Timer1 = Make<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    // The pace, in milliseconds, at which Timer1Timer asks whether the exchange file is unpacked.
    // The timer stays off until StartExchangeImport.
    Timer1->SetInterval(110);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };

    Panel4 = PlaceHidden<TPanel>(this, Panel1, "Panel4", 0, 3, 510, 222);
    Memo1 = Place<TMemo>(this, Panel4, "Memo1", 2, 2, 506, 132);
    Memo1->SetScrollBars(ssVertical);
    Memo1->SetReadOnly(true);
    std::string help = kHelpLines[0];
    // The line break goes before each entry but the first, so the text ends without an empty line.
    for (std::size_t i = 1; i < std::size(kHelpLines); ++i) help += std::string("\r\n") + kHelpLines[i];
    Memo1->SetText(help);
    // Each entry refers to the form's own button field, so the loop below fills the fields
    // themselves. A new sample needs a field, a handler and one entry here.
    const struct {
        TSpeedButton*& button;
        const char* name;
        const char* caption;
        void (TForm18::*handler)(TObject*);
    } samples[] = {{SpeedButton7, "SpeedButton7", "参考格式导入模板", &TForm18::SpeedButton7Click},
                   {SpeedButton3, "SpeedButton3", "固定格式导入模板1", &TForm18::SpeedButton3Click},
                   {SpeedButton28, "SpeedButton28", "固定格式导入模板2", &TForm18::SpeedButton28Click},
                   {SpeedButton4, "SpeedButton4", "固定格式导入模板3", &TForm18::SpeedButton4Click}};
    // The step is the button's width of 116 and a gap of 8: the four stand at 8, 132, 256 and 380,
    // and the last ends at 496 inside the panel's 510.
    int left = 8;
    for (const auto& sample : samples) {
        sample.button = PlaceCaptioned<TSpeedButton>(this, Panel4, sample.name, sample.caption, left, 142, 116, 27);
        // The handler is copied into the lambda because samples is gone once the constructor
        // returns, while the click comes later.
        sample.button->OnClick = [this, handler = sample.handler](TObject* s) { (this->*handler)(s); };
        left += 124;
    }
    Button1 = PlaceCaptioned<TButton>(this, Panel4, "Button1", "关闭", 218, 184, 75, 25);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };

    // Set last, since FormCreate and FormShow touch radio buttons and a label that must exist by
    // then.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

// Stands here and not in the header because the unique_ptr to TMyThread needs the whole class to
// delete it, and the header only declares its name. An unpacking still under way ends with the
// exchange_ member itself.
TForm18::~TForm18() {
    // An import still running stops after its row; its windows are about to go.
    if (worker_) worker_->Stop();
    worker_.reset();
    // A file still being read is let go unseen.
    if (sheetReader_) sheetReader_->Terminate();
    sheetReader_.reset();
}

void TForm18::FormCreate(TObject*) {
    const int mode = Form1->ImportMode;
    // Mode 3 checks the encrypted kind, 4 the JD kind and another positive value, such as 1, the
    // normal kind. Zero or less leaves the constructor's choice.
    if (mode == 3)
        RadioButton3->SetChecked(true);
    else if (mode == 4)
        RadioButton4->SetChecked(true);
    else if (mode > 0)
        RadioButton2->SetChecked(true);
}

// Sets the template link for the kind checked on opening; later clicks on a kind set it through
// SelectOneFileLine.
void TForm18::FormShow(TObject*) { Label5->SetVisible(RadioButton2->Checked()); }

// ---- kinds

void TForm18::SelectOneFileLine(int importMode, bool showTemplateLink, const char* filter, const char* fileLabel) {
    OpenDialog1->SetFilter(filter);
    Label2->SetCaption(fileLabel);
    Label1->Hide();
    Label4->Hide();
    Label5->SetVisible(showTemplateLink);
    // A file picked for the kind before is dropped, so the user has to choose again under the new
    // filter; SpeedButton6Click refuses an empty name.
    Edit2->SetText("");
    // Edit2 is the line the import reads. At design size it moves from 119 up to Edit1's 77, and
    // its picker below from 115 to 73, so both take the upper line's place.
    Edit2->SetTop(Edit1->Top());
    Form1->ImportMode = importMode;
    SpeedButton2->SetTop(SpeedButton1->Top());
}

void TForm18::RadioButton2Click(TObject*) { SelectOneFileLine(1, true, kAllSheetsFilter); }
void TForm18::RadioButton1Click(TObject*) { SelectOneFileLine(1, true, kAllSheetsFilter); }
void TForm18::RadioButton4Click(TObject*) { SelectOneFileLine(4, false, kWorkbooksFilter); }

void TForm18::RadioButton3Click(TObject*) { SelectOneFileLine(3, false, "*.de|*.de", "加密订单文件："); }

// Normal is also the answer when no button is checked.
ImportKind TForm18::CheckedKind() const {
    if (RadioButton3->Checked()) return ImportKind::Encrypted;
    if (RadioButton4->Checked()) return ImportKind::JD;
    if (RadioButton1->Checked()) return ImportKind::Weidian;
    return ImportKind::Normal;
}

bool TForm18::SetImportRunning(bool running) {
    // The turn is asked for only when it is not held yet, so a second call with true keeps the
    // turn and the data turn of the first. A refusal returns before a field or button has changed.
    if (running && !importTurn_) {
        if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Import)) return false;
        importTurn_ = Form1->RunSession().Writers.TryBegin(qlk::core::OrderJob::Import);
        importDataTurn_ = qlk::core::DataTurn();
    }
    importRunning_ = running;
    // Each way a run can end has to come through here with false; otherwise the turn stays taken
    // and the buttons stay disabled.
    if (!running) importTurn_.Release();
    for (TControl* control :
         std::initializer_list<TControl*>{SpeedButton6, RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        control->SetEnabled(!running);
    return true;
}

// ---- files

void TForm18::SpeedButton1Click(TObject*) {
    // Cancelling the dialog leaves the name in the edit as it was.
    if (OpenDialog1->Execute()) Edit1->SetText(OpenDialog1->FileName());
}

void TForm18::SpeedButton2Click(TObject*) {
    if (OpenDialog1->Execute()) Edit2->SetText(OpenDialog1->FileName());
}

// ---- 导入

void TForm18::SpeedButton6Click(TObject*) {
    if (importRunning_) return;
    // Asked before the shop is switched below, so a refusal leaves the order list on the shop the
    // user was working in.
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Import)) return;
    // The imported orders are local ones: the list shows them waiting for shipment, and the local
    // shop's account, templates and print mode stand, as when the seller chooses the shop.
    if (Form1->DBLookupComboboxEh1->Text() != "admin") {
        Form1->DBLookupComboboxEh1->SelectKeyValue(Variant("admin"));
        Form1->DBLookupComboBox1->SetKeyValue(Variant("admin"));
        Form1->ComboBox5->SetItemIndex(0);
        // The close-up handler is called by hand, once both boxes and ComboBox5 hold their new
        // values, so that the switch takes the same path as a choice made in the box.
        Form1->DBLookupComboboxEh1CloseUp(Form1->DBLookupComboboxEh1);
    }
    if (Edit2->Text().empty()) {
        ShowMessage("请输入文件名！");
        return;
    }
    const ImportKind kind = CheckedKind();
    const ImportRoad road = qlk::exchange::ChooseImportRoad(kind, Edit2->Text());
    // Leaves before the remembered kind is touched below.
    if (road == ImportRoad::ExchangeFile) {
        StartExchangeImport();
        return;
    }
    // A workbook of the normal kind keeps the remembered kind.
    if (kind == ImportKind::Normal && !qlk::exchange::NamesWorkbook(Edit2->Text())) Form1->ImportMode = 1;
    if (road == ImportRoad::AnyFormat) {
        // The import's turn is not taken here: TForm21 calls SetImportRunning itself once the user
        // has confirmed the column mapping and answered its questions.
        OpenAnyFormatFile();
        return;
    }
    StartFixedFormatImport();
}

void TForm18::StartFixedFormatImport() {
    // What an earlier run of this program could not end goes first, as it said.
    // The worker asks whether the file may be imported once it knows the file's content.
    if (!qlk::exchange::UndoImportsLeftByThisProgram(*Form1)) return;
    Form14->SetCaption("数据处理中...");
    Form14->Label1->SetLeft(s(73));
    ImportStatusText = "已导入订单数量：";
    // What comes from controls is read here, on the UI thread, and handed over as values, because
    // VCL controls may not be read from a worker.
    qlk::exchange::FixedImportSettings settings;
    settings.path = Edit2->Text();
    settings.orderFile = Form1->ADOConnection2->DatabaseFile();
    settings.shop = Form1->DBLookupComboboxEh1->Text();
    settings.serverClockBase = Form1->Link.ServerClockBase;
    settings.addContents =
        qlk::exchange::ContentsComposer(Form1->ContentsOptionsShown(), qlk::contents::CatalogueOf(*Form1->ADOQuery4),
                                        qlk::exchange::ContentsFrom::NameOnly);
    // Taken only after the undo and the settings, so that an exception or refusal up to here
    // leaves no turn to give back.
    if (!SetImportRunning(true)) return;
    // The worker before is done: only one import runs at a time.
    worker_ = std::make_unique<TMyThread>(true, ImportStatusText, Form14->Label1, std::move(settings));
    // The worker is made suspended, so this pointer is set before its first step runs; Resume then
    // lets it go.
    ImportThread = worker_.get();
    worker_->Resume();
}

void TForm18::StartExchangeImport() {
    // Comes first: a refused import must not start the archiver or show the busy window.
    if (!SetImportRunning(true)) return;
    exchange_ = std::make_unique<qlk::exchange::ExchangeUnpack>(qlk::exchange::ArchiverFromDeploy(), Edit2->Text());
    Form3->ShowBusy("正在导入...", [this] { CancelExchangeImport(); });
    Timer1->SetEnabled(true);
    // Only the window goes away. The timer and exchange_ belong to the form object, so the
    // unpacking is still watched after this.
    Close();
}

void TForm18::CancelExchangeImport() {
    // Stopped before the work is dropped, so that no further ticks are raised for an import that
    // has ended.
    Timer1->SetEnabled(false);
    // Its end stops the archiver and takes away what it unpacked.
    exchange_.reset();
    Form3->Hide();
    SetImportRunning(false);
}

void TForm18::Timer1Timer(TObject*) {
    // A tick that was already waiting when the import was cancelled finds nothing to do.
    if (!exchange_) {
        Timer1->SetEnabled(false);
        return;
    }
    // False means the archiver is still at work: the timer stays on and the next tick asks again.
    if (!exchange_->Poll()) return;
    // Stopped before the questions and messages below, whose own message loops would let more
    // ticks in.
    Timer1->SetEnabled(false);
    // Moved into a local, the work ends on each way out of this method, and exchange_ is empty at
    // once, so another tick would leave at the first check.
    const std::unique_ptr<qlk::exchange::ExchangeUnpack> unpack = std::move(exchange_);
    if (!unpack->Succeeded()) {
        Form3->Hide();
        SetImportRunning(false);
        ShowMessage(unpack->Failure());
        return;
    }
    qlk::exchange::ExchangeLines file = qlk::exchange::ParseExchangeLines(unpack->Content());
    std::vector<std::string> numbers;
    // The first field is the order number. An order of several lines puts its number in several
    // times.
    for (const qlk::exchange::ExchangeLine& line : file.lines) numbers.push_back(line.fields[0]);
    const std::optional<std::unordered_set<std::string>> skip =
        qlk::exchange::AskToSkipStoredOrders(*Form1->ADOConnection2, numbers);
    // No value ends the run with nothing stored. An empty set is another answer: nothing is to be
    // skipped and the import goes on.
    if (!skip) {
        Form3->Hide();
        SetImportRunning(false);
        return;
    }
    // Goes by number, so an order leaves with all its lines: of lines A, B, B with B to be
    // skipped, only A remains.
    std::erase_if(file.lines, [&](const qlk::exchange::ExchangeLine& line) { return skip->contains(line.fields[0]); });
    // An empty text means success. When skipping has left no line, nothing is stored and the
    // result counts as success too.
    const std::string failure = file.lines.empty()
                                    ? std::string()
                                    : qlk::exchange::StoreExchangeLines(*Form1->ADOQuery1, *Form1->ADOConnection2,
                                                                        Form1->Link.ServerClockBase, file.lines);
    // Reopened even after a failure, before the message is shown.
    Form1->MemTableEh1->Close();
    Form1->MemTableEh1->Open();
    Form3->Hide();
    SetImportRunning(false);
    if (!failure.empty()) {
        ShowMessage(failure);
        return;
    }
    std::string closing;
    // The set counts distinct numbers, not lines: two skipped lines of order B are told as one
    // order.
    if (!skip->empty()) closing = qlk::exchange::SkippedOrdersText(static_cast<int>(skip->size())) + "。";
    if (file.shortLines > 0)
        closing += "有" + std::to_string(file.shortLines) + "行订单数据不足15项，未导入，请检查文件！";
    // Both notes share one box, and an import with nothing skipped and no short line ends without
    // a message.
    if (!closing.empty()) ShowMessage(closing);
}

// ---- help panel, samples, links

void TForm18::SpeedButton9Click(TObject*) {
    Panel4->SetLeft(0);
    Panel4->SetTop(s(3));
    Panel4->Show();
    // The panel lies over the kind buttons and file lines in the same parent, so it has to come to
    // the front to cover them.
    Panel4->BringToFront();
}

void TForm18::Button1Click(TObject*) { Panel4->Hide(); }

void TForm18::SpeedButton5Click(TObject*) {
    // With the help open, the first press closes only the help and the second the dialog.
    if (Panel4->Visible())
        Panel4->Hide();
    else
        Hide();
}

void TForm18::OpenSample(const char* fileName) {
    // The name is appended directly, so AppDir has to end with a separator.
    const std::string path = Form1->AppDir + fileName;
    if (!qlk::os::OpenDocument(path)) qlk::os::Log("import dialog: no program opened the sample " + path);
}

void TForm18::SpeedButton3Click(TObject*) { OpenSample("other1.csv"); }
void TForm18::SpeedButton28Click(TObject*) { OpenSample("other2.csv"); }
void TForm18::SpeedButton4Click(TObject*) { OpenSample("other.txt"); }
void TForm18::SpeedButton7Click(TObject*) { OpenSample("订单导入模板.xls"); }
// Goes through the button's click, so link and button cannot come to open different samples.
void TForm18::Label5Click(TObject*) { SpeedButton7->Click(); }

void TForm18::Label4Click(TObject*) {
    // The base address comes from the deployment settings; only the path and its query are fixed
    // here.
    OpenPage(Deploy().Address("pages", "seller_trade") +
             "trade/itemlist/list_sold_items.htm?action=itemlist/SoldQueryAction&event_submit_do_query=1"
             "&auctionStatus=PAID&tabCode=waitSend");
}

void TForm18::Label7Click(TObject*) { OpenPage(Deploy().WebSite() + "files/office_excel.zip"); }

void TForm18::Panel2MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    qlk::core::DragByTitleBar(*this, button);
}

void TForm18::Panel2MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }
