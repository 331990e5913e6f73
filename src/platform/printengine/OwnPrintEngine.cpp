#include "platform/printengine/OwnPrintEngine.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>
#include <sstream>

#include "platform/data/KnownData.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/os/Threads.h"
#include "platform/printengine/DesignerWindow.h"
#include "platform/printengine/PreviewWindow.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Responsive.h"

namespace qlk::print {

namespace {

const char* const kReadFailed = "订单数据读取失败，请检查订单数据库后重试";
const char* const kDataSwitchedText = "订单数据已被另一个程序恢复为备份中的数据，已停止打印，没有标记任何订单";

// Keys of a template's section in rm.dba that hold page settings the engine keeps for it.
const char* const kStoredPageKeys[] = {"taoda",
                                       "DoublePass",
                                       "PageCount",
                                       "Page_1_TopMargin",
                                       "Page_1_LeftMargin",
                                       "Page_1_RightMargin",
                                       "Page_1_BottomMargin",
                                       "Page_1_PageBin",
                                       "ColorPrint"};

std::string ValueOf(const Row& row, const char* column) {
    const auto found = row.find(column);
    return found == row.end() ? std::string() : found->second;
}

long long IdOf(const Row& row) {
    std::int64_t id = 0;
    TryStrToInt64(ValueOf(row, "id"), id);
    return id;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

Template LoadForPrint(const std::filesystem::path& file) {
    try {
        return LoadTemplate(file);
    } catch (const ETemplateError& e) {
        qlk::os::Log("template " + file.string() + " refused: " + e.what());
        throw EPrintFailure(std::string(e.what()) + "，请重新下载或恢复模板后再试");
    }
}

// The stock-up list's template file.
const char* const kStockListFile = "A4b.rmf";

// Orders a batch reads at a time: all it holds of its orders while it prints is one slice.
constexpr size_t kSliceOrders = 100;

// How far a batch is, told by its worker and read on the UI thread.
struct BatchState {
    enum Step { Reading, Printing, Marking };
    std::atomic<int> step{Reading};
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> stop{false};
};

std::string ProgressText(const std::string& what, const BatchState& state) {
    switch (state.step) {
    case BatchState::Printing:
        return "正在打印" + what + " " + std::to_string(state.done) + " / " + std::to_string(state.total);
    case BatchState::Marking: return "正在记录" + what + "的打印状态...";
    default: return "正在读取要打印的订单...";
    }
}

// The progress window for the life of a batch.
class BatchWindow {
public:
    BatchWindow(BatchProgress* progress, const std::string& what, BatchState& state)
        : progress_(progress), what_(what), state_(state) {
        if (progress_) allowed_ = progress_->Begin(ProgressText(what_, state_), [&state] { state.stop = true; });
    }
    ~BatchWindow() {
        if (progress_) progress_->End();
    }
    BatchWindow(const BatchWindow&) = delete;
    BatchWindow& operator=(const BatchWindow&) = delete;

    // Runs `work` off the UI thread; the windows keep painting and the progress shows each second.
    void Run(const std::function<void()>& work) {
        qlk::vcl::RunWhilePainting(
            work, allowed_,
            [this](int) {
                if (progress_) progress_->Show(ProgressText(what_, state_));
            },
            std::chrono::seconds(1),
            [this] {
                if (progress_) progress_->CloseRefused();
            },
            [this] {
                if (progress_) progress_->PressRefused();
            });
        if (progress_) progress_->Show(ProgressText(what_, state_));
    }

private:
    BatchProgress* progress_;
    std::string what_;
    BatchState& state_;
    std::vector<TControl*> allowed_;
};

std::string CodeName(int code) { return "print engine operation " + std::to_string(code); }

}  // namespace

std::vector<PrintData> WaybillPages(PrintData order, const std::string& numbers) {
    std::vector<std::string> list = Words(numbers);
    if (list.empty() || (list.size() == 1 && list[0] == "nall")) {
        // An order of several parcels holds their numbers, one page each.
        list = Words(ValueOf(order.order, "快递单号"));
        if (list.empty()) list.emplace_back();
    }
    std::vector<PrintData> pages;
    pages.reserve(list.size());
    for (const std::string& number : list) {
        // The last page takes the order itself: a batch copies no order for its one page.
        PrintData page = &number == &list.back() ? std::move(order) : order;
        page.order["快递单号"] = number;
        for (Row& line : page.lines) line["快递单号"] = number;
        pages.push_back(std::move(page));
    }
    return pages;
}

TDateTime PrintClock(std::int32_t clockLow, std::int32_t clockHigh) {
    const std::int64_t base =
        static_cast<std::int64_t>(static_cast<std::uint32_t>(clockLow)) | (static_cast<std::int64_t>(clockHigh) << 32);
    if (base == 0) return Now();
    return UnixToDateTime(static_cast<std::int64_t>(GetTickCount64() / 1000) + base);
}

OwnPrintEngine::OwnPrintEngine(std::filesystem::path appDir, std::unique_ptr<PrintRows> rows)
    : appDir_(std::move(appDir)), dataDir_(IncludeTrailingPathDelimiter(appDir_.string())), rows_(std::move(rows)) {}

OwnPrintEngine::~OwnPrintEngine() {
    delete preview_.data();
    delete designer_.data();
}

PreviewWindow* OwnPrintEngine::Preview() const { return preview_.data(); }
DesignerWindow* OwnPrintEngine::Designer() const { return designer_.data(); }

int OwnPrintEngine::TaskKeys(int code, const TaskKeyArgs& args) {
    lastError_.clear();
    // A batch waits in the event loop for its worker: whatever reaches the engine meanwhile finds
    // its rows in use.
    if (batchRunning_) {
        qlk::os::Log(CodeName(code) + " refused: a batch is printing");
        lastError_ = "正在打印一批订单，请等这批打印完成后再试";
        return -1;
    }
    try {
        return Run(code, args);
    } catch (const EDataSwitched& e) {
        // No read failed: the data went under the batch, which the program is told of to read it again.
        qlk::os::LogSwallowed(CodeName(code) + " stopped: the order file was switched", e);
        lastError_ = kDataSwitchedText;
        qlk::data::CommitRefused();
        return kBatchDataSwitched;
    } catch (const EPrintFailure& e) {
        qlk::os::Log(CodeName(code) + " failed: " + e.what());
        lastError_ = e.what();
    } catch (const ETemplateError& e) {
        qlk::os::Log(CodeName(code) + " failed: " + e.what());
        lastError_ = e.what();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed(CodeName(code), e);
        lastError_ = kReadFailed;
    }
    // The designer and the preview are the engine's own windows: when one cannot open, the
    // engine says why; what a failed print means is for its caller to tell.
    const int windows[] = {tkDesignWaybill, tkPreviewWaybill,  tkDesignNote,
                           tkPreviewNote,   tkDesignStockList, tkPreviewStockList};
    if (std::find(std::begin(windows), std::end(windows), code) != std::end(windows)) ShowMessage(lastError_);
    return -1;
}

std::string OwnPrintEngine::Md5Basegw(const std::string&, const std::string& content, const std::string&) {
    return CainiaoLinkDigest(content, Deploy().RequiredKey("cainiao_link_secret"));
}

int OwnPrintEngine::Run(int code, const TaskKeyArgs& args) {
    // Printed texts carry the server's clock, as the waybills do, when the caller gives it.
    const TDateTime clock = PrintClock(args.clockLow, args.clockHigh);
    switch (code) {
    case tkRelease: Release(); return 0;
    case tkAttach: Attach(args.text); return 0;
    case tkDesignWaybill:
        ShowDesigner(TemplateFileAt(TemplateList::Express, args.row), OrderData(args.id, ShopAt(args.shopRow), clock));
        return 0;
    case tkPreviewWaybill: {
        const std::string file = TemplateFileAt(TemplateList::Express, args.row);
        ShowPreview("快递单预览", file, WaybillPages(OrderData(args.id, ShopAt(args.shopRow), clock), args.text));
        return 0;
    }
    case tkPrintWaybill: return PrintWaybills(args);
    case tkDesignNote:
        ShowDesigner(TemplateFileAt(TemplateList::Note, args.row), OrderData(args.id, ShopAt(args.shopRow), clock));
        return 0;
    case tkPreviewNote:
        ShowPreview("发货单预览", TemplateFileAt(TemplateList::Note, args.row),
                    {OrderData(args.id, ShopAt(args.shopRow), clock)});
        return 0;
    case tkPrintNote: return PrintNotes(args);
    case tkDesignStockList:
        ShowDesigner(kStockListFile, StockList(args.listCondition, ShopAt(args.shopRow), clock));
        return 0;
    case tkPreviewStockList:
        ShowPreview("备货单预览", kStockListFile, {StockList(args.listCondition, ShopAt(args.shopRow), clock)});
        return 0;
    case tkPrintStockList: {
        const Template layout = LoadForPrint(TemplatePath(kStockListFile));
        PrintDocuments(layout, {StockList(args.listCondition, ShopAt(args.shopRow), clock)},
                       SettingsFor(kStockListFile, "备货单"));
        return 0;
    }
    default: throw EPrintFailure("打印引擎不支持此操作（" + std::to_string(code) + "）");
    }
}

void OwnPrintEngine::Attach(const std::string& server) {
    Release();
    const std::string dir = server.empty() ? IncludeTrailingPathDelimiter(appDir_.string()) : LanShareFolder(server);
    if (dir.empty()) throw EPrintFailure("服务器名称“" + server + "”无效，打印引擎无法连接订单数据库");
    dataDir_ = dir;
    Rows();
}

void OwnPrintEngine::Release() {
    delete preview_.data();
    if (designer_) designer_->Discard();
    delete designer_.data();
    if (rowsOpen_) rows_->Close();
    rowsOpen_ = false;
}

PrintRows& OwnPrintEngine::Rows() {
    if (!rowsOpen_) {
        try {
            rows_->Open(dataDir_);
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("print engine: order.dba not opened", e);
            throw EPrintFailure("打印引擎无法打开订单数据库，请检查数据文件后重新打开软件");
        }
        rowsOpen_ = true;
    }
    return *rows_;
}

std::string OwnPrintEngine::TemplateFileAt(TemplateList list, int row) {
    const std::vector<Row> rows = Rows().Templates(list);
    if (row < 1 || row > static_cast<int>(rows.size())) throw EPrintFailure("没有找到所选的模板，请重新选择模板");
    const std::string id = ValueOf(rows[row - 1], "id");
    // The id names a file in rept/; anything that could leave the folder is no template.
    if (id.empty() || id.find_first_of("/\\") != std::string::npos || id == "." || id == "..")
        throw EPrintFailure("所选模板的编号无效，请重新选择模板");
    return id + ".rmf";
}

std::filesystem::path OwnPrintEngine::TemplatePath(const std::string& fileName) const {
    return appDir_ / "rept" / fileName;
}

PrintSettings OwnPrintEngine::SettingsFor(const std::string& fileName, const std::string& jobName) {
    TIniFile settings((appDir_ / "rm.dba").string());
    if (settings.ReadInteger(fileName, "clrbz", 0) == -1) {
        // A newly downloaded template brings its own page: the page kept for the old one goes.
        settings.BeginUpdate();
        for (const char* key : kStoredPageKeys) settings.DeleteKey(fileName, key);
        settings.WriteInteger(fileName, "clrbz", 0);
        settings.UpdateFile();
    }
    PrintSettings print;
    print.jobName = jobName;
    print.printerName = settings.ReadString(fileName, "PrinterName", "");
    print.fileFolder = (appDir_ / "pdf").string();
    // Offsets are kept in ten-thousandths of a centimetre.
    print.offsetTop = settings.ReadInteger(fileName, "mmPrintOffsetTop", 0) / 100.0;
    print.offsetLeft = settings.ReadInteger(fileName, "mmPrintOffsetLeft", 0) / 100.0;
    if (settings.ReadInteger(fileName, "AutoLoadSetting", 0) != 1) {
        print.offsetTop += settings.ReadInteger(fileName, "Page_1_TopMargin", 0);
        print.offsetLeft += settings.ReadInteger(fileName, "Page_1_LeftMargin", 0);
    }
    return print;
}

Row OwnPrintEngine::ShopAt(int shopRow) {
    if (shopRow < 1) return {};
    const std::vector<Row> shops = Rows().Shops();
    return shopRow <= static_cast<int>(shops.size()) ? shops[shopRow - 1] : Row{};
}

PrintData OwnPrintEngine::OrderOfHead(Row head, const Row& shop, bool withLines, TDateTime printed) {
    PrintData data;
    data.shop = shop;
    if (withLines) data.lines = Rows().Lines(head);
    if (data.lines.empty()) data.lines.push_back(head);
    data.serial = StrToIntDef(ValueOf(head, "序号"), 0);
    data.order = std::move(head);
    data.printTime = DateTimeToText(printed);
    return data;
}

PrintData OwnPrintEngine::OrderData(const std::string& id, const Row& shop, TDateTime printed) {
    if (Trim(id).empty()) {
        PrintData sample;
        sample.shop = shop;
        return sample;
    }
    const std::vector<Row> heads = Rows().Order(Trim(id));
    if (heads.empty()) throw EPrintFailure("没有找到这个订单，请刷新订单列表后重试");
    return OrderOfHead(heads[0], shop, true, printed);
}

PrintData OwnPrintEngine::StockList(const SqlFragment& condition, const Row& shop, TDateTime printed) {
    PrintData list;
    list.shop = shop;
    list.lines = Rows().StockLines(condition);
    list.printTime = DateTimeToText(printed);
    return list;
}

bool OwnPrintEngine::PrintBatch(const TaskKeyArgs& args, const Template& layout, const PrintSettings& settings,
                                const std::string& what, const std::function<void(Row head, PrintJob& job)>& print,
                                const std::function<void()>& mark) {
    BatchState state;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(batchRunning_);
    // No worker's window work runs in the middle of a batch: it waits for the batch's end.
    const TThread::SynchronizeHold held;
    BatchWindow window(progress_.get(), what, state);
    PrintRows& rows = Rows();
    std::vector<long long> heads;
    window.Run([&] { heads = rows.TickedHeads(args.listCondition, args.listOrder); });
    if (state.stop) return false;
    if (heads.empty()) return true;
    // The printer is chosen here, on the UI thread; the job's pages are drawn on the worker.
    PrintJob job(layout, settings);
    state.total = static_cast<int>(heads.size());
    state.step = BatchState::Printing;
    bool printed = false;
    window.Run([&] {
        for (size_t from = 0; from < heads.size() && !state.stop; from += kSliceOrders) {
            const std::vector<long long> slice(
                heads.begin() + static_cast<std::ptrdiff_t>(from),
                heads.begin() + static_cast<std::ptrdiff_t>(std::min(heads.size(), from + kSliceOrders)));
            for (Row& head : rows.Rows(slice)) {
                if (state.stop) return;
                print(std::move(head), job);
                printed = true;
                ++state.done;
            }
        }
        if (state.stop || !printed) return;
        job.Finish();
        // Once the printer has the job, its orders are marked whatever the user asks.
        state.step = BatchState::Marking;
        mark();
    });
    return !state.stop || state.step == BatchState::Marking;
}

int OwnPrintEngine::PrintWaybills(const TaskKeyArgs& args) {
    const std::string file = TemplateFileAt(TemplateList::Express, args.row);
    const Template layout = LoadForPrint(TemplatePath(file));
    const Row shop = ShopAt(args.shopRow);
    const TDateTime printed = PrintClock(args.clockLow, args.clockHigh);
    const PrintSettings settings = SettingsFor(file, "快递单");
    if (args.id != "0") {
        PrintDocuments(layout, WaybillPages(OrderData(args.id, shop, printed), args.text), settings);
        return 0;
    }
    std::vector<PrintedWaybill> orders;
    int serial = args.serial;
    const bool withLines = UsesLines(layout);
    const bool done = PrintBatch(
        args, layout, settings, "快递单",
        [&](Row head, PrintJob& job) {
            PrintedWaybill drawn{IdOf(head), 0, Rows().WaybillRows(head)};
            PrintData order = OrderOfHead(std::move(head), shop, withLines, printed);
            // A reprinted order keeps its serial.
            if (order.serial == 0) order.serial = ++serial;
            drawn.serial = order.serial;
            orders.push_back(std::move(drawn));
            for (const PrintData& page : WaybillPages(std::move(order), "")) job.Add(page);
        },
        [&] { Rows().MarkWaybillsPrinted(orders, printed); });
    if (!done) return Stopped();
    return orders.empty() ? args.serial : serial;
}

int OwnPrintEngine::PrintNotes(const TaskKeyArgs& args) {
    const std::string file = TemplateFileAt(TemplateList::Note, args.row);
    const Template layout = LoadForPrint(TemplatePath(file));
    const Row shop = ShopAt(args.shopRow);
    const PrintSettings settings = SettingsFor(file, "发货单");
    const TDateTime printed = PrintClock(args.clockLow, args.clockHigh);
    if (args.id != "0") {
        PrintDocuments(layout, {OrderData(args.id, shop, printed)}, settings);
        return 0;
    }
    std::vector<long long> drawn;
    const bool withLines = UsesLines(layout);
    const bool done = PrintBatch(
        args, layout, settings, "发货单",
        [&](Row head, PrintJob& job) {
            const std::vector<long long> rows = Rows().NoteRows(head);
            drawn.insert(drawn.end(), rows.begin(), rows.end());
            job.Add(OrderOfHead(std::move(head), shop, withLines, printed));
        },
        [&] { Rows().MarkNotesPrinted(drawn); });
    return done ? 0 : Stopped();
}

int OwnPrintEngine::Stopped() {
    qlk::os::Log("print batch stopped by the user: nothing printed or marked");
    lastError_ = "已停止打印，这批订单都没有打印，也没有标为已打印";
    return kBatchStopped;
}

void OwnPrintEngine::ShowPreview(const std::string& title, const std::string& fileName,
                                 const std::vector<PrintData>& documents) {
    const Template layout = LoadForPrint(TemplatePath(fileName));
    if (!preview_) preview_ = new PreviewWindow();
    preview_->ShowDocuments(title, layout, documents);
}

void OwnPrintEngine::ShowDesigner(const std::string& fileName, const PrintData& sample) {
    const std::filesystem::path file = TemplatePath(fileName);
    const Template layout = LoadForPrint(file);
    if (designer_ && !designer_->CloseAsked()) return;
    delete designer_.data();
    designer_ = new DesignerWindow(file, layout, sample);
    ShowWithinWorkArea(*designer_);
    designer_->raise();
    designer_->activateWindow();
}

}  // namespace qlk::print
