#include "exchange/Unit21.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "core/FormBuild.h"
#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "contents/domain/ListContents.h"
#include "exchange/ImportSteps.h"
#include "exchange/TitleStrip.h"
#include "exchange/Unit18.h"
#include "exchange/domain/ColumnRecognition.h"
#include "exchange/domain/CellsOverLines.h"
#include "exchange/domain/FormulasWithoutResult.h"
#include "exchange/domain/ImportJournal.h"
#include "exchange/domain/ImportKeys.h"
#include "exchange/domain/OrderRowWriter.h"
#include "exchange/domain/RegionTable.h"
#include "exchange/domain/SheetRowShapes.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "exchange/domain/WholeOrders.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"

TForm21* Form21 = nullptr;

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

constexpr TColor kWindowGrey = 15987699;  // RGB(243,243,243)
constexpr TColor kLightYellow = 14745599;
// How long one tick of the row importer takes rows (in one transaction) before the window gets
// its turn again: a quarter of a second still answers a click to the eye, and the commits, whose
// syncs cost as much after a few rows as after many, come less often.
constexpr auto kImportSlice = std::chrono::milliseconds(250);

TSpeedButton* PlaceButtonPanel(TComponent* owner, TWinControl* parent, TPanel*& panel, const char* panelName,
                               const char* name, const char* caption, int left, int top, int width, TColor color) {
    panel = Place<TPanel>(owner, parent, panelName, left, top, width, 27);
    panel->SetColor(color);
    panel->SetBevelOuter(bvNone);
    auto* button = PlaceCaptioned<TSpeedButton>(owner, panel, name, caption, 0, 0, width, 27);
    button->SetFlat(true);
    return button;
}

}  // namespace

TForm21::TForm21(TComponent* owner)
    : TForm(owner), table_(std::make_unique<TADOTable>()), source_(std::make_unique<TDataSource>()) {
    SetName("Form21");
    SetCaption("订单导入");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetColor(kWindowGrey);
    qlk::core::SetDesignSize(this, 618, 572);
    Panel2 = qlk::exchange::PlaceTitleStrip(this, 618, 31, "订单导入", Label3, SpeedButton5);

    const int top = 31;
    Label2 = PlaceCaptioned<TLabel>(this, this, "Label2", "如有必要请调整对应关系：", 4, top + 8, 200, 16);
    ComboBox1 = Place<TComboBox>(this, this, "ComboBox1", 4, top + 24, 169, 22);
    ComboBox1->SetStyle(csDropDownList);
    ComboBox1->SetDropDownCount(21);
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "=>", 179, top + 29, 14, 16);
    ComboBox2 = Place<TComboBox>(this, this, "ComboBox2", 194, top + 24, 177, 22);
    ComboBox2->SetStyle(csDropDownList);
    ComboBox2->SetDropDownCount(26);
    ComboBox2->OnCloseUp = [this](TObject* s) { ComboBox2CloseUp(s); };
    ComboBox3 = PlaceHidden<TComboBox>(this, this, "ComboBox3", 194, top + 24, 177, 22);
    ComboBox3->SetStyle(csDropDownList);
    for (const auto& field : qlk::exchange::MappingFields()) {
        ComboBox2->Items()->Add(field.display);
        ComboBox3->Items()->Add(field.column);
    }
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton1", "+", 372, top + 24, 23, 22);
    SpeedButton1->SetHint("加入");
    SpeedButton1->SetShowHint(true);
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton2 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton2", "−", 396, top + 24, 23, 22);
    SpeedButton2->SetHint("取消");
    SpeedButton2->SetShowHint(true);
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    ListBox1 = Place<TListBox>(this, this, "ListBox1", 4, top + 48, 417, 489);
    ListBox1->OnClick = [this](TObject* s) { ListBox1Click(s); };
    ListBox2 = PlaceHidden<TListBox>(this, this, "ListBox2", 4, top + 48, 417, 489);

    Panel3 = Place<TPanel>(this, this, "Panel3", 462, top + 72, 100, 27);
    Panel3->SetColor(kLightYellow);
    Panel3->SetBevelOuter(bvNone);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, Panel3, "SpeedButton4", "保存", 0, 0, 50, 27);
    SpeedButton4->SetFlat(true);
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton7 = PlaceCaptioned<TSpeedButton>(this, Panel3, "SpeedButton7", "删除", 50, 0, 50, 27);
    SpeedButton7->SetFlat(true);
    SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
    Label5 = PlaceCaptioned<TLabel>(this, this, "Label5", "选择已保存的对应关系：", 424, top + 120, 180, 16);

    ADOTable1 = table_.get();
    ADOTable1->SetConnection(Form1->ADOConnection2);
    ADOTable1->SetTableName("itemlt");
    DataSource1 = source_.get();
    DataSource1->SetDataSet(ADOTable1);
    DBLookupListBox1 = Place<TDBLookupListBox>(this, this, "DBLookupListBox1", 420, top + 136, 189, 232);
    DBLookupListBox1->SetListSource(DataSource1);
    DBLookupListBox1->SetKeyField("name");
    DBLookupListBox1->SetListField("name");
    DBLookupListBox1->OnClick = [this](TObject* s) { DBLookupListBox1Click(s); };

    SpeedButton3 = PlaceButtonPanel(this, this, Panel4, "Panel4", "SpeedButton3", "确定", 481, top + 409, 71,
                                    qlk::exchange::kSkyBlue);
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton6 = PlaceButtonPanel(this, this, Panel6, "Panel6", "SpeedButton6", "取消", 481, top + 457, 71,
                                    qlk::exchange::kSkyBlue);
    SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };

    Panel5 = PlaceHidden<TPanel>(this, this, "Panel5", 88, top + 88, 265, 193);
    Panel5->SetColor(clWhite);  // opaque over the mapping lines
    Label4 = PlaceCaptioned<TLabel>(this, Panel5, "Label4", "对应关系名称：", 20, 40, 120, 16);
    Edit1 = Place<TEdit>(this, Panel5, "Edit1", 20, 62, 225, 24);
    Button1 = PlaceCaptioned<TButton>(this, Panel5, "Button1", "确定", 95, 120, 75, 27);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    SpeedButton25 = PlaceCaptioned<TSpeedButton>(this, Panel5, "SpeedButton25", "×", 238, 2, 25, 25);
    SpeedButton25->SetFlat(true);
    SpeedButton25->OnClick = [this](TObject* s) { SpeedButton25Click(s); };

    Timer1 = Make<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    // A tick takes a slice of rows; the next follows once the window and other programs had their turn.
    Timer1->SetInterval(qlk::exchange::kImportPauseMs);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Timer2 = Make<TTimer>(this, "Timer2");
    Timer2->SetEnabled(false);
    Timer2->SetInterval(2000);
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };

    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

TForm21::~TForm21() = default;

void TForm21::FormShow(TObject*) {
    if (!ADOTable1->Active()) ADOTable1->Open();
    SavedMappingState = -1;
    mappingChosen_ = false;
    DBLookupListBox1->SetListField("name");
}

void TForm21::FormCloseQuery(TObject*, bool& canClose) {
    if (CsvMode != 1) ReleaseWorkbook();
    canClose = true;
}

// ---- the mapping lines

void TForm21::ListBox1Click(TObject*) { ComboBox1->SetItemIndex(ListBox1->ItemIndex()); }

void TForm21::SetLine(const std::string& line, const std::string& column) {
    const int k = ComboBox1->ItemIndex();
    // A source without columns has no line to change.
    if (k < 0 || k >= ListBox1->Items()->Count() || k >= ListBox2->Items()->Count()) return;
    ListBox1->Items()->SetStrings(k, line);
    ListBox2->Items()->SetStrings(k, column);
}

void TForm21::ComboBox2CloseUp(TObject* sender) {
    if (ComboBox2->ItemIndex() >= 0) SpeedButton1Click(sender);
}

void TForm21::SpeedButton1Click(TObject*) {
    ComboBox3->SetItemIndex(ComboBox2->ItemIndex());
    SetLine(ComboBox1->Text() + " => " + ComboBox2->Text(), ComboBox3->Text());
}

void TForm21::SpeedButton2Click(TObject*) { SetLine(ComboBox1->Text() + " =>", ""); }

// ---- saved mappings

void TForm21::SpeedButton4Click(TObject*) {
    if (SavedMappingState < 0) {
        // The file's name up to its first dot.
        const std::string path = Form18->Edit2->Text();
        const std::size_t slash = path.rfind('/');
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        std::size_t dot = path.find('.', start);
        if (dot == std::string::npos) dot = path.find('.');
        Edit1->SetText(dot != std::string::npos && dot > start ? path.substr(start, dot - start) : "");
    } else {
        Edit1->SetText(ADOTable1->FieldByName("name")->AsString());
    }
    Panel5->Show();
    Panel5->BringToFront();
}

void TForm21::Button1Click(TObject*) {
    const std::string name = Edit1->Text();
    auto write = [&] {
        ADOTable1->FieldByName("name")->SetAsString(name);
        ADOTable1->FieldByName("l1")->SetAsString(ListBox1->Items()->Text());
        ADOTable1->FieldByName("l2")->SetAsString(ListBox2->Items()->Text());
        ADOTable1->Post();
    };
    if (ADOTable1->Locate("name", Variant(name), Form1->LocateOpts)) {
        mappingChosen_ = true;
        if (Application->MessageBox("相同的对应关系名称已存在，是否更新？", "提示信息", MB_YESNO) == IDYES) {
            ADOTable1->Edit();
            write();
        }
    } else {
        ADOTable1->Append();
        write();
        mappingChosen_ = true;
    }
    Panel5->Hide();
}

void TForm21::SpeedButton25Click(TObject*) { Panel5->Hide(); }

void TForm21::DBLookupListBox1Click(TObject*) {
    if (ADOTable1->IsEmpty()) return;
    TStringList lines, columns;
    lines.SetText(ADOTable1->FieldByName("l1")->AsString());
    columns.SetText(ADOTable1->FieldByName("l2")->AsString());
    mappingChosen_ = true;
    if (lines.Count() != ListBox1->Items()->Count()) {
        ShowMessage("此对应关系与表格文件不匹配，请重建新的对应关系！");
        return;
    }
    ListBox1->Items()->Assign(lines);
    ListBox2->Items()->Assign(columns);
    SavedMappingState = 1;
}

void TForm21::SpeedButton7Click(TObject*) {
    // Only the mapping chosen, saved or found in this showing is deleted.
    if (!mappingChosen_ || ADOTable1->IsEmpty()) return;
    ADOTable1->Delete();
    mappingChosen_ = false;
}

// ---- closing and the import

void TForm21::SpeedButton6Click(TObject*) { Close(); }
void TForm21::SpeedButton5Click(TObject*) { Close(); }

void TForm21::Panel2MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    qlk::core::DragByTitleBar(*this, button);
}

void TForm21::Panel2MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }

void TForm21::SpeedButton3Click(TObject*) {
    if (ListBox1->Items()->Count() == 0) return;
    // The window may have stood open while another job began.
    if (qlk::core::RefusedBesideWriters(qlk::core::OrderJob::Import)) return;
    // With no column mapped every row would be stored as an order of nothing but what the import
    // makes up.
    const std::vector<std::string> mapping = ListBox2->Items()->ToVector();
    if (std::all_of(mapping.begin(), mapping.end(), [](const std::string& column) { return column.empty(); })) {
        ShowMessage(
            "还没有为任何一列选择对应的项目，没有导入订单。请至少为收件人、电话和地址所在的列选好对应项目"
            "（点选列表中的一列，再在“=>”右边选择），然后再点“确定”。");
        return;
    }
    // Without a recipient column every order would be stored without a name: the user decides.
    if (std::find(mapping.begin(), mapping.end(), "姓名") == mapping.end() &&
        Application->MessageBox(qlk::exchange::NoRecipientColumnQuestion(), "提示信息", MB_YESNO | MB_DEFBUTTON2) !=
            IDYES)
        return;
    // A stray quote may have made one cell of several orders, a line break may stand in its cell:
    // the user decides.
    if (const qlk::sheet::Sheet* source = CsvMode == 1 ? &CsvText : ExcelSheet.get()) {
        bool takeJoined = false;
        const bool settled = qlk::exchange::SettleSheetDoubts(
            *source, CsvMode == 1 ? nullptr : JoinedSheet.get(), SheetRow, ComboBox1->Items()->ToVector(), ColumnCount,
            [](const qlk::exchange::ReadingQuestion& question) -> std::optional<bool> {
                return Application->MessageBox(question.text, "提示信息",
                                               MB_YESNO | (question.noByDefault ? MB_DEFBUTTON2 : 0)) == IDYES;
            },
            takeJoined);
        if (!settled) return;
        if (takeJoined) ExcelSheet = std::move(JoinedSheet);
    }
    // Formula cells a writer left without their result would be stored empty: the user decides.
    if (CsvMode != 1 && ExcelSheet) {
        const qlk::exchange::FormulasWithoutResultInImport formulas = qlk::exchange::FormulasWithoutResult(
            *ExcelSheet, SheetRow, ListBox2->Items()->ToVector(), ComboBox1->Items()->ToVector());
        if (formulas.count > 0 &&
            Application->MessageBox(qlk::exchange::FormulasWithoutResultText(formulas) + "\n\n是否仍要导入？",
                                    "提示信息", MB_YESNO | MB_DEFBUTTON2) != IDYES)
            return;
    }
    // What an earlier run of this program could not end goes first: its lines are no stored ones.
    if (!qlk::exchange::UndoImportsLeftByThisProgram(*Form1)) return;
    if (!qlk::exchange::MayImportFile(*Form1, Form18->Edit2->Text(), SourceIdentity())) return;
    std::optional<std::unordered_set<std::string>> skip = StoredOrdersToSkip();
    if (!skip) return;
    // The questions above let other jobs begin meanwhile.
    if (!Form18->SetImportRunning(true)) return;
    skipNumbers_ = std::move(*skip);
    Carry = {};
    rowsStored_ = 0;
    cancelled_ = false;
    Form14->SetCaption("");
    Form14->Show();
    Form14->OfferCancel([this] { CancelImport(); });
    Form18->Close();
    Hide();
    Timer2->SetEnabled(true);
}

std::optional<std::unordered_set<std::string>> TForm21::StoredOrdersToSkip() {
    const qlk::sheet::Sheet* source = CsvMode == 1 ? &CsvText : ExcelSheet.get();
    fileNumbers_.clear();
    fileContents_.clear();
    keptKeys_.clear();
    firstRow_ = SheetRow + 1;
    if (!source) return std::unordered_set<std::string>{};
    qlk::exchange::RowImportSettings mapped;
    mapped.mapping = ListBox2->Items()->ToVector();
    mapped.columnCount = ColumnCount;
    const std::string identity = SourceIdentity();
    qlk::exchange::FileLines lines;
    // Their orders are in the order file.
    std::unordered_set<std::string> keptStored;
    carriedKeys_.clear();
    replaceNumbers_.clear();
    qlk::exchange::StoredAlready stored;
    try {
        // Every line of the file is read and looked up beside the window, which goes on answering.
        const std::atomic<long long> done{0};
        Form1->ADOConnection2->WorkAside(
            [&](TADOConnection& orders) {
                lines = qlk::exchange::ReadFileLines(*source, firstRow_, mapped);
                // A line this file or a copy of it brought, or a further line of a numbered order, is
                // that order's; another file's line of the same content is asked about.
                for (auto& [place, known] : qlk::exchange::KeysOfContents(orders, lines.contents, identity)) {
                    const int row = firstRow_ + static_cast<int>(place);
                    if (!known.thisFile && !lines.onNumbered[place]) {
                        stored.alike.push_back({row, std::move(known.key)});
                        continue;
                    }
                    if (!lines.onNumbered[place]) stored.lines.push_back(row);
                    lines.numbers[place] = known.key;
                    keptStored.insert(known.key);
                    keptKeys_.emplace(row, std::move(known.key));
                }
                // An earlier layout knew the lines of this very file by their rows: their keys go on
                // by the lines' content.
                for (auto& [row, key] : qlk::exchange::KeysOfEarlierLayout(orders, identity)) {
                    const auto place = static_cast<std::size_t>(row - firstRow_);
                    if (row < firstRow_ || place >= lines.contents.size() || lines.contents[place] == 0 ||
                        keptKeys_.contains(row))
                        continue;
                    std::erase_if(stored.alike, [row](const auto& alike) { return alike.line == row; });
                    if (!lines.onNumbered[place]) stored.lines.push_back(row);
                    lines.numbers[place] = key;
                    keptStored.insert(key);
                    carriedKeys_.emplace_back(lines.contents[place], key);
                    keptKeys_.emplace(row, std::move(key));
                }
                std::sort(stored.lines.begin(), stored.lines.end());
                std::sort(stored.alike.begin(), stored.alike.end(),
                          [](const auto& a, const auto& b) { return a.line < b.line; });
                std::vector<std::string> numbered;
                for (std::string& number : qlk::exchange::NumbersAlreadyStored(orders, lines.numbers, keptStored))
                    if (!keptStored.contains(number)) numbered.push_back(std::move(number));
                qlk::exchange::WeighNumberedOrders(
                    orders, numbered,
                    qlk::exchange::NumberedOrders(*source, firstRow_, mapped,
                                                  std::unordered_set<std::string>(numbered.begin(), numbered.end())),
                    stored);
            },
            done);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("the import could not look up the keys and numbers of its file's lines", e);
        ShowMessage(qlk::exchange::ImportNotStartedText());
        return std::nullopt;
    }
    const std::optional<qlk::exchange::StoredAlreadyAnswers> answers =
        qlk::exchange::AskStoredAlreadyInBoxes(*Form1->ADOConnection2, stored);
    if (!answers) return std::nullopt;
    std::unordered_set<std::string> skip(stored.numbers.begin(), stored.numbers.end());
    skip.insert(keptStored.begin(), keptStored.end());
    for (const qlk::exchange::StoredAlready::Changed& order : stored.changed)
        if (!answers->replace.contains(order.number)) skip.insert(order.number);
    replaceNumbers_ = answers->replace;
    // A re-saved copy's lines are its stored orders; a returning buyer's are new orders.
    for (qlk::exchange::StoredAlready::Alike& alike : stored.alike) {
        if (!answers->alikeStored) break;
        lines.numbers[static_cast<std::size_t>(alike.line - firstRow_)] = alike.key;
        skip.insert(alike.key);
        keptKeys_.emplace(alike.line, std::move(alike.key));
    }
    fileNumbers_ = std::move(lines.numbers);
    fileContents_ = std::move(lines.contents);
    return skip;
}

std::string TForm21::SourceIdentity() const {
    // The rows of an import belong to no shop of their own: the shop is the one the seller works in.
    return SourceDigest.empty() ? std::string()
                                : qlk::exchange::FileIdentity(SourceDigest, Form1->DBLookupComboboxEh1->Text());
}

void TForm21::Timer2Timer(TObject*) {
    Timer2->SetEnabled(false);
    run_ = {};
    run_.mapping = ListBox2->Items()->ToVector();
    run_.columnCount = ColumnCount;
    run_.platform = Form18->ImportPlatform;
    run_.serverClockBase = Form1->Link.ServerClockBase;
    run_.keptKeys = &keptKeys_;
    run_.addContents =
        qlk::exchange::ContentsComposer(Form1->ContentsOptionsShown(), qlk::contents::CatalogueOf(*Form1->ADOQuery4),
                                        qlk::exchange::ContentsFrom::RowAsItStands);
    rowsStored_ = ordersStored_ = lastStoredRow_ = 0;
    skippedOrders_ = completedOrders_ = addedLines_ = replacedOrders_ = 0;
    diskFull_ = false;
    fileInImport_.clear();
    headerRow_ = SheetRow;
    wholeOrders_ = std::make_unique<qlk::exchange::WholeOrders>(SheetRow + 1, fileNumbers_, WaitingBytes);
    fileNumbers_ = {};
    try {
        writeCache_ = std::make_unique<TADOWriteCache>(*Form1->ADOConnection2);
        writer_ = std::make_unique<qlk::exchange::OrderRowWriter>(*Form1->ADOConnection2);
        regions_ = std::make_unique<qlk::exchange::RegionTable>(*Form1->ADOConnection2);
        journal_ = std::make_unique<qlk::exchange::ImportJournal>(*Form1->ADOConnection2, Form18->Edit2->Text(),
                                                                  qlk::exchange::ImportAgain::AsksToSkipStored,
                                                                  SourceIdentity());
        fileName_ = journal_->File();
        fileIdentity_ = journal_->Identity();
        storedOrders_ = std::make_unique<qlk::exchange::StoredOrders>(*Form1->ADOConnection2, std::move(skipNumbers_));
        skipNumbers_.clear();
    } catch (const qlk::exchange::EFileInImport& e) {
        // Another program began the file since the user was asked.
        qlk::os::LogSwallowed("spreadsheet import could not start", e);
        failedRow_ = 0;
        fileInImport_ = e.File();
        EndImport(e.what());
        return;
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("spreadsheet import could not start", e);
        failedRow_ = 0;
        EndImport(e.what());
        return;
    }
    for (auto& [content, key] : carriedKeys_) contentKeys_.Add(content, std::move(key));
    carriedKeys_ = {};
    qlk::exchange::SharedImportKeys().BeginRun();
    Timer1->SetEnabled(true);
}

namespace {

// The lower of two file rows, 0 standing for none.
int FirstRow(int a, int b) { return a == 0 || (b != 0 && b < a) ? b : a; }

}  // namespace

void TForm21::Timer1Timer(TObject*) {
    const qlk::sheet::Sheet* source = CsvMode == 1 ? &CsvText : ExcelSheet.get();
    TADOConnection& connection = *Form1->ADOConnection2;
    const auto until = std::chrono::steady_clock::now() + kImportSlice;
    const int firstOfSlice = SheetRow + 1;
    SliceStored slice;
    bool ended = false;
    std::string failure;
    failedRow_ = 0;
    try {
        connection.BeginTrans();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("spreadsheet import: no transaction for the rows from " + std::to_string(firstOfSlice),
                              e);
        failedRow_ = rowsStored_ == 0 ? 0 : firstOfSlice;
        diskFull_ = qlk::os::IsDiskFull(e);
        EndImport(e.what());
        return;
    }
    try {
        qlk::exchange::ImportRow row;
        do {
            ++SheetRow;
            ++Carry.importedRows;
            failingRow_ = SheetRow;
            if (!source || !qlk::exchange::BuildImportRow(*source, SheetRow, run_, Carry, *writer_, *regions_, row)) {
                ended = true;
                // Every order has had its last line by now: a line still waiting (its number read
                // otherwise than the question read it) goes as it is.
                StoreWaiting(true, slice);
                break;
            }
            TakeLine(row, slice);
        } while (std::chrono::steady_clock::now() < until);
    } catch (const std::exception& e) {
        failure = e.what();
        failedRow_ = failingRow_;
        diskFull_ = qlk::os::IsDiskFull(e);
        qlk::os::LogSwallowed("spreadsheet import stopped at row " + std::to_string(SheetRow), e);
    }
    // The orders before a failure stay.
    try {
        if (!connection.TransactionLost()) {
            contentKeys_.Write(connection, fileIdentity_);
            journal_->Commit(ended || !failure.empty());
            rowsStored_ += slice.rows;
            ordersStored_ += slice.orders;
            lastStoredRow_ = std::max(lastStoredRow_, slice.lastLine);
        } else {
            // SQLite itself ended the transaction after the failure: the slice is gone.
            contentKeys_.Drop();
            journal_->RollBack();
            failedRow_ = FirstRow(failedRow_, slice.firstLine);
        }
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("spreadsheet import: the last rows were not stored", e);
        contentKeys_.Drop();
        journal_->RollBack();
        if (failure.empty()) failure = e.what();
        failedRow_ = FirstRow(failedRow_, slice.firstLine);
        if (failedRow_ == 0) failedRow_ = firstOfSlice;
        diskFull_ = diskFull_ || qlk::os::IsDiskFull(e);
    }
    Form14->Label1->SetCaption(qlk::exchange::ImportedCountText(ordersStored_));
    if (!failure.empty())
        EndImport(failure);
    else if (ended)
        EndImport();
    else
        // The pause counts from here: a timer counts from its last tick and would start the next
        // slice at once after one that took longer than the pause.
        Timer1->SetInterval(qlk::exchange::kImportPauseMs);
}

bool TForm21::Held(const qlk::exchange::ImportRow& line, const std::string& number) {
    if (!storedOrders_->Skips(number)) return false;
    if (!storedOrders_->InPart(number)) return true;
    const qlk::sheet::Sheet& source = CsvMode == 1 ? CsvText : *ExcelSheet;
    return storedOrders_->Holds(number, {qlk::exchange::LineGoodsDigest(source, line.sourceLine, run_),
                                         qlk::exchange::FileLineDigest(source, line.sourceLine, ColumnCount)});
}

void TForm21::TakeLine(const qlk::exchange::ImportRow& line, SliceStored& slice) {
    const std::string number = line.Text("订单号");
    const bool held = Held(line, number);
    if (wholeOrders_->Continues(line.sourceLine)) {
        if (!held) wholeOrders_->Wait(line, number);
        // A file whose orders spread their lines too far has them stored in part.
        if (wholeOrders_->Overfull()) StoreWaiting(false, slice);
        return;
    }
    wholeOrders_->TakeWaiting(number, orderLines_);
    if (storedOrders_->Skips(number)) {
        const int lines = static_cast<int>(orderLines_.size()) + (held ? 0 : 1);
        if (lines == 0) {
            if (storedOrders_->SkipsAnOrderOfItsOwn(number)) ++skippedOrders_;
        } else {
            ++completedOrders_;
            addedLines_ += lines;
        }
    }
    StoreOrder(number, orderLines_, held ? nullptr : &line, true, slice);
    // A line of this content, from any file, gets this key again, and 是 then knows it.
    if (const std::size_t place = static_cast<std::size_t>(line.sourceLine - firstRow_);
        Carry.keyed && !held && !keptKeys_.contains(line.sourceLine) && place < fileContents_.size())
        contentKeys_.Add(fileContents_[place], number);
}

void TForm21::StoreOrder(const std::string& number, const std::vector<qlk::exchange::ImportRow>& lines,
                         const qlk::exchange::ImportRow* last, bool ends, SliceStored& slice) {
    const int count = static_cast<int>(lines.size()) + (last ? 1 : 0);
    // Whether the order file keeps what becomes of the order: it is in part, or comes to be.
    const bool recorded = !number.empty() && (ends ? storedOrders_->InPart(number) : count > 0);
    if (count == 0 && !recorded) return;
    const bool storedBefore = storedOrders_->StoredPartBefore(number);
    failingRow_ = lines.empty() ? (last ? last->sourceLine : failingRow_) : lines.front().sourceLine;
    // The file's version of an order takes its stored rows' place in one step, which no undo of
    // the run splits: its rows are no rows of the run's records.
    const bool replacing = count > 0 && replaceNumbers_.contains(number);
    qlk::exchange::ImportJournal* const journal = replacing ? nullptr : journal_.get();
    auto insert = [&] {
        if (replacing) qlk::exchange::TakeOutReplacedOrder(*Form1->ADOConnection2, number);
        for (const qlk::exchange::ImportRow& line : lines) writer_->Insert(line, journal);
        if (last) writer_->Insert(*last, journal);
    };
    // An order of one line, the most of them, goes as it is.
    if (count == 1 && !recorded && !replacing) {
        insert();
    } else {
        // A line that cannot be stored takes the others of its order, and its record, with it.
        TADOSavepoint order(*Form1->ADOConnection2, "import_order");
        insert();
        if (recorded && ends) {
            journal_->StoredWhole(number);
        } else if (recorded) {
            const qlk::sheet::Sheet& source = CsvMode == 1 ? CsvText : *ExcelSheet;
            std::string digests;
            for (const qlk::exchange::ImportRow& line : lines)
                digests += qlk::exchange::LineGoodsDigest(source, line.sourceLine, run_);
            journal_->StoredInPart(number, digests);
        }
        order.Release();
    }
    if (replacing) {
        replaceNumbers_.erase(number);
        ++replacedOrders_;
    }
    // A file that brings the numbered order again as this one gave it is known, whatever becomes
    // of the stored order.
    if (ends && !recorded && count > 0 && !(last && Carry.keyed) && !storedOrders_->Skips(number)) {
        const qlk::sheet::Sheet& source = CsvMode == 1 ? CsvText : *ExcelSheet;
        bool numbered = false;
        std::uint64_t version = 0;
        for (const qlk::exchange::ImportRow& line : lines)
            version += qlk::exchange::LineVersionAt(source, line.sourceLine, run_, numbered);
        if (last) version += qlk::exchange::LineVersionAt(source, last->sourceLine, run_, numbered);
        if (numbered) contentKeys_.Add(qlk::exchange::OrderVersionKey(number, version), number);
    }
    if (recorded && ends)
        storedOrders_->StoredWhole(number);
    else if (recorded)
        storedOrders_->StoredPart(number);
    slice.rows += count;
    if (count > 0 && !storedBefore) ++slice.orders;
    auto stored = [&slice](int line) {
        slice.firstLine = FirstRow(slice.firstLine, line);
        slice.lastLine = std::max(slice.lastLine, line);
    };
    for (const qlk::exchange::ImportRow& line : lines) stored(line.sourceLine);
    if (last) stored(last->sourceLine);
}

void TForm21::StoreWaiting(bool ends, SliceStored& slice) {
    if (!ends)
        qlk::os::Log("spreadsheet import: lines waiting past their bound at row " + std::to_string(SheetRow) +
                     " are stored as they are");
    wholeOrders_->TakeEach([&](const std::string& number, std::vector<qlk::exchange::ImportRow>& lines) {
        StoreOrder(number, lines, nullptr, ends, slice);
    });
}

void TForm21::CancelImport() {
    // Asked between two ticks of the timers: no slice's transaction is open.
    if (!Timer1->Enabled() && !Timer2->Enabled()) return;
    Timer2->SetEnabled(false);
    cancelled_ = true;
    EndImport();
}

std::string TForm21::RefusedValuesNote() const {
    if (!writer_ || writer_->Refused().count == 0) return {};
    const qlk::exchange::RefusedValues& refused = writer_->Refused();
    std::string title = refused.firstColumn;
    const qlk::sheet::Sheet* source = CsvMode == 1 ? &CsvText : ExcelSheet.get();
    for (std::size_t c = 0; source && c < run_.mapping.size(); ++c)
        if (run_.mapping[c] == refused.firstColumn) {
            const std::string header = Trim(source->Cell(headerRow_, static_cast<int>(c) + 1));
            if (!header.empty()) title = header;
            break;
        }
    return qlk::exchange::RefusedValuesText(refused.firstLine, title, refused.count);
}

void TForm21::EndImport(const std::string& failure) {
    Timer1->SetEnabled(false);
    // A workbook cut short is told at the end, with the count.
    const qlk::sheet::Sheet* workbook = CsvMode != 1 ? ExcelSheet.get() : nullptr;
    const std::string cutShort =
        workbook && workbook->CutShort() ? qlk::exchange::CutShortSheetText(workbook->RowCount()) : "";
    const qlk::sheet::Sheet* source = CsvMode == 1 ? &CsvText : workbook;
    const std::string badBytes =
        source ? qlk::exchange::DecodingNote(source->Decoding(), source->Decoding().badByteLine > 0
                                                                     ? qlk::exchange::OrdersWithReplacedBytes(
                                                                           *source, headerRow_ + 1, SheetRow, run_,
                                                                           qlk::text::TextDecoder::kNamedBadLines)
                                                                     : std::vector<std::string>())
               : "";
    const std::string refusedValues = RefusedValuesNote();
    const std::string otherRecipients = source
                                            ? qlk::exchange::OtherRecipientsText(qlk::exchange::RowsOfOtherRecipients(
                                                  *source, headerRow_ + 1, SheetRow, run_))
                                            : "";
    if (CsvMode != 1) ReleaseWorkbook();
    // Lines that waited for the rest of their order are not stored, or lines past the failure are:
    // the file's orders are then not all there up to any one line.
    const bool storedAfterAGap = (wholeOrders_ && !wholeOrders_->Empty()) || lastStoredRow_ > failedRow_;
    // A run whose end cannot be recorded is taken out again: the user is told so.
    const qlk::exchange::StoredRows stored =
        !journal_ || journal_->End() ? qlk::exchange::StoredRows::Stay : qlk::exchange::StoredRows::TakenOut;
    int inPart = 0;
    if (journal_ && stored == qlk::exchange::StoredRows::Stay && (cancelled_ || !failure.empty())) {
        try {
            inPart = qlk::exchange::OrdersInPart(*Form1->ADOConnection2, fileIdentity_);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("orders of " + fileName_ + " in part not counted", e);
        }
    }
    journal_.reset();
    writer_.reset();
    regions_.reset();
    writeCache_.reset();
    wholeOrders_.reset();
    storedOrders_.reset();
    orderLines_ = {};
    fileContents_ = {};
    keptKeys_ = {};
    Form18->SetImportRunning(false);
    if (cancelled_) {
        Form14->Finish(qlk::exchange::ImportCancelledText(ordersStored_, stored, inPart) + refusedValues +
                       otherRecipients);
        if (rowsStored_ > 0) Form1->OpenOrderList(Form1->List.OrderSql + Form1->List.OrderBy);
        return;
    }
    if (failure.empty()) {
        Form1->FinishImport(
            false, ordersStored_, refusedValues, cutShort + badBytes + otherRecipients,
            qlk::exchange::StoredAlreadyText(skippedOrders_, completedOrders_, addedLines_, replacedOrders_));
        return;
    }
    Form14->WithdrawCancel();
    Form14->Close();
    // No row number: the run could not begin on the order file, whose list is as it was.
    if (failedRow_ == 0) {
        ShowMessage(fileInImport_.empty() ? qlk::exchange::ImportNotStartedText()
                                          : qlk::exchange::FileInImportText(fileInImport_));
        return;
    }
    Form1->OpenOrderList(Form1->List.OrderSql + Form1->List.OrderBy);
    if (stored == qlk::exchange::StoredRows::Stay && (storedAfterAGap || inPart > 0)) {
        ShowMessage(diskFull_ ? qlk::exchange::ImportDiskFullImportAgainText(ordersStored_, inPart)
                              : qlk::exchange::ImportStoppedImportAgainText(failedRow_, ordersStored_, inPart));
        return;
    }
    ShowMessage(diskFull_ ? qlk::exchange::ImportDiskFullText(failedRow_, ordersStored_, stored)
                          : qlk::exchange::ImportStoppedText(failedRow_, ordersStored_, stored));
}
