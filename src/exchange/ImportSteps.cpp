/*
 * Holds the steps around an order import: composing a row's contents text, wording the outcomes,
 * asking about orders already stored, and taking out the rows of runs that did not end. At program
 * start the leftovers of cut-off runs are undone; before an import, MayImportFile and
 * UndoImportsLeftByThisProgram do the same for a single file and for this program's own failed
 * runs, and answer whether the import may go on. FinishImport closes a run by starting the merge
 * that ends with the composed message.
 */
#include "exchange/ImportSteps.h"

#include <algorithm>
#include <atomic>

#include "contents/MergeThread.h"
#include "core/Databases.h"
#include "core/OrderJobs.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/domain/SchemaCheck.h"
#include "exchange/Unit18.h"
#include "exchange/domain/ImportJournal.h"
#include "exchange/domain/ImportText.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "orders/domain/OrderTable.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"

namespace qlk::exchange {

std::function<void(ImportRow& row)> ContentsComposer(const qlk::contents::ContentsOptions& options,
                                                     const qlk::contents::GoodsCatalogue& catalogue,
                                                     ContentsFrom from) {
    // The options and the catalogue are copied into the function, so it may outlive the caller's
    // objects. Later changes to those objects do not reach it.
    return [options, catalogue, from](ImportRow& row) {
        using namespace qlk::contents;
        ContentsLine line;
        line.tid = row.Text("tid");
        line.name = row.Text("品名");
        // Otherwise spec, properties, code and quantity stay as ContentsLine starts them, and the
        // text rests on tid and 品名 alone.
        if (from == ContentsFrom::RowAsItStands) {
            line.spec = row.Text("规格");
            line.properties = row.Text("properties");
            line.code = row.Text("商家编码");
            line.quantity = row.Text("数量");
        }
        line.orderno = line.ordercount = 1;
        // Points into the function's own copy of the catalogue. With short names switched off
        // there is no lookup, and the row is treated as one without an entry.
        const GoodsEntry* found = options.shortNames ? FindGoods(catalogue, GoodsKeyOf(line)) : nullptr;
        const ComposedLine composed = ComposeLine(line, found, options);
        // 品名 is replaced only for goods found in the catalogue; 内件信息 is set either way.
        if (found) row.Set("品名", composed.name);
        row.Set("内件信息", composed.contents);
    };
}

namespace {

// The orders a run stored that will be taken out, and what the user does then.
std::string TakenOutText(int ordersStored, const std::string& before) {
    // `before` is what to do first and may be empty, as for a cancelled import, where the sentence
    // goes straight on to importing the whole file again.
    return "这次导入的" + std::to_string(ordersStored) + "条订单将在下次导入或下次启动本软件时撤销，请" + before +
           "重新导入整个文件。";
}

// The orders a run stored, and those of the file in part.
std::string StoredOrdersText(int ordersStored, int inPart) {
    // With 12 orders and 2 in part it gives “已导入12条订单，有2个订单只导入了部分商品行”; with none in part it stops
    // after the count. It has no closing mark, as the callers go on with the sentence.
    return "已导入" + std::to_string(ordersStored) + "条订单" +
           (inPart > 0 ? "，有" + std::to_string(inPart) + "个订单只导入了部分商品行" : std::string());
}

const char* const kImportAgainWithYes = "再次导入这个文件，并在询问是否跳过已在订单列表中的订单时选“是”";

}  // namespace

std::string ImportStoppedText(int line, int ordersStored, StoredRows stored) {
    // The advice depends on what becomes of the stored rows. Where they will be taken out, the
    // whole file must be imported again; where they stay, the user goes on from this line, so that
    // the lines before it are not imported twice.
    const std::string stopped = "第" + std::to_string(line) + "行的订单无法保存，导入已停止。";
    if (stored == StoredRows::TakenOut) return stopped + TakenOutText(ordersStored, "检查这一行后");
    return stopped + "已导入" + std::to_string(ordersStored) + "条订单，请检查这一行后从它开始重新导入。";
}

std::string ImportDiskFullText(int line, int ordersStored, StoredRows stored) {
    const std::string stopped =
        "订单数据所在的磁盘已满，第" + std::to_string(line) + "行起的订单无法保存，导入已停止。";
    if (stored == StoredRows::TakenOut) return stopped + TakenOutText(ordersStored, "清理磁盘后");
    return stopped + "已导入" + std::to_string(ordersStored) + "条订单，请清理磁盘后从第" + std::to_string(line) +
           "行开始重新导入。";
}

// For runs whose stored orders stay while the whole file is imported again: answering yes to the
// skip question then keeps those orders from being stored twice.
std::string ImportStoppedImportAgainText(int line, int ordersStored, int inPart) {
    return "第" + std::to_string(line) + "行的订单无法保存，导入已停止。" + StoredOrdersText(ordersStored, inPart) +
           "，文件中其余的订单未能导入。请检查这一行后" + kImportAgainWithYes + "。";
}

std::string ImportDiskFullImportAgainText(int ordersStored, int inPart) {
    return "订单数据所在的磁盘已满，导入已停止。" + StoredOrdersText(ordersStored, inPart) +
           "，文件中其余的订单未能导入。请清理磁盘后" + kImportAgainWithYes + "。";
}

std::string ImportedCountText(int count) { return "已导入订单数量：" + std::to_string(count); }

std::string CutShortSheetText(int lastRow) { return "表格文件不完整，只读到第" + std::to_string(lastRow) + "行。"; }

std::string ImportCancelledText(int ordersStored, StoredRows stored, int inPart) {
    // Taken-out rows are checked first, since orders in part do not matter when the whole run is
    // undone. For rows that stay, the advice to import again appears only when some order lacks
    // lines.
    if (stored == StoredRows::TakenOut) return "导入已取消，" + TakenOutText(ordersStored, "");
    if (inPart == 0) return "导入已取消，已导入" + std::to_string(ordersStored) + "条订单。";
    return "导入已取消，" + StoredOrdersText(ordersStored, inPart) + "：" + kImportAgainWithYes + "，即可补齐。";
}

std::string RefusedValuesText(int line, const std::string& column, int count) {
    // `line` and `column` name one refused value and `count` is the total including it, so the
    // total is added from 2 upwards.
    return "第" + std::to_string(line) + "行“" + column + "”列的内容无法识别，已留空" +
           (count > 1 ? "（共" + std::to_string(count) + "处）" : std::string()) + "，请核对。";
}

std::string ImportNotStartedText() {
    return "订单数据库无法写入，导入未能开始，订单数据未改动。请关闭其他使用订单数据的程序后重试！";
}

std::string LongFieldText(int line, std::uint64_t bound, int rowsStored, StoredRows stored) {
    const std::string stopped =
        "第" + std::to_string(line) + "行有一项内容超过" + MegabytesText(bound) + "，无法导入，导入已停止。";
    if (stored == StoredRows::TakenOut) return stopped + TakenOutText(rowsStored, "检查这一行后");
    return stopped + "已导入" + std::to_string(rowsStored) + "条订单，请检查这一行后从它开始重新导入。";
}

std::string CutOffImportsKeptOnFullDiskText() {
    return "上次未完成的导入需要撤销，但订单数据所在的磁盘已满，无法撤销，其导入的订单暂时保留。请清理磁盘后重新启动本软件，"
           "这些订单将被撤销。";
}

namespace {

// "第3、8行", with "等" after them where more lines than those named hold it.
std::string NamedLinesText(const std::vector<std::size_t>& named, std::size_t lines) {
    std::string each;
    for (const std::size_t line : named) each += (each.empty() ? "" : "、") + std::to_string(line);
    return "第" + each + "行" + (lines > named.size() ? "等" : "");
}

std::string OtherEncodingText(const std::string& read, const char* words, const std::vector<std::size_t>& named,
                              std::size_t lines) {
    // `read` is the encoding the file was read in, `words` the one in which the named lines'
    // pasted text was read instead.
    return "文件按" + read + "编码读出，但" + NamedLinesText(named, lines) + "有" + words +
           "编码的文字（多为从别处粘贴），已按" + words + "读出，共涉及" + std::to_string(lines) + "行，请核对。";
}

std::string EncodingName(qlk::text::DoubleByteReadings::Encoding encoding) {
    switch (encoding) {
    case qlk::text::DoubleByteReadings::Encoding::Big5: return "繁体(Big5)";
    case qlk::text::DoubleByteReadings::Encoding::ShiftJis: return "日文(Shift-JIS)";
    // GBK leaves the switch for the common return below, which also gives a name for a value
    // outside the list.
    case qlk::text::DoubleByteReadings::Encoding::Gbk: break;
    }
    return "GBK";
}

}  // namespace

std::string BadBytesText(const std::vector<std::size_t>& named, std::size_t lines,
                         const std::vector<std::string>& orders) {
    // The orders are optional: an empty list drops the whole bracket from the message.
    std::string ofOrders;
    for (const std::string& order : orders) ofOrders += (ofOrders.empty() ? "" : "、") + order;
    return "文件" + NamedLinesText(named, lines) + "有空字符（NUL）或无法识别的字节，已略去或以“\uFFFD”代替，共涉及" +
           std::to_string(lines) + "行" + (ofOrders.empty() ? "" : "（订单：" + ofOrders + "）") +
           "，请核对这些行的订单。";
}

std::string Utf8WordsText(const std::vector<std::size_t>& named, std::size_t lines, const std::string& read) {
    return OtherEncodingText(read, "UTF-8", named, lines);
}

std::string GbkWordsText(const std::vector<std::size_t>& named, std::size_t lines) {
    return OtherEncodingText("UTF-8", "GBK", named, lines);
}

std::string EncodingReadText(const qlk::text::TextEncoding& encoding) {
    constexpr const char* kIfGarbled = "，请核对；如有乱码，请将文件另存为UTF-8编码后重新导入。";
    // An encoding that was found and is not GBK comes first. Only a file read as GBK, or without a
    // finding, gets as far as the hint at another likely encoding, and without such a hint the
    // text is empty.
    if (encoding.shown && *encoding.shown != qlk::text::DoubleByteReadings::Encoding::Gbk)
        return "文件按" + EncodingName(*encoding.shown) + "编码读出" + kIfGarbled;
    if (encoding.alsoLikely)
        return "文件按GBK编码读出，但也可能是" + EncodingName(*encoding.alsoLikely) + "编码" + kIfGarbled;
    return {};
}

std::string NoRecipientColumnQuestion() {
    return "还没有为收件人所在的列选择对应的项目，导入的订单将没有收件人姓名。请点选收件人所在的列，再在“=>”右边选择“收件人”。"
           "\n\n是否仍要导入？";
}

std::string DecodingNote(const qlk::text::DecodingFindings& decoding, const std::vector<std::string>& badOrders) {
    // Without a finding the reading counts as GBK, so the note on UTF-8 words still names an
    // encoding.
    const std::string read =
        EncodingName(decoding.encoding.shown.value_or(qlk::text::DoubleByteReadings::Encoding::Gbk));
    // A line number of 0 means that the kind of trouble did not occur, and its sentence is left
    // out. The parts are joined without a separator because each ends with its own full stop; a
    // file with no findings gives an empty note.
    return EncodingReadText(decoding.encoding) +
           (decoding.badByteLine > 0 ? BadBytesText(decoding.namedBadLines, decoding.badByteLines, badOrders)
                                     : std::string()) +
           (decoding.utf8Line > 0 ? Utf8WordsText(decoding.namedUtf8Lines, decoding.utf8Lines, read) : std::string()) +
           (decoding.gbkLine > 0 ? GbkWordsText(decoding.namedGbkLines, decoding.gbkLines) : std::string());
}

std::optional<StoredAlreadyAnswers> AskStoredAlreadyInBoxes(TADOConnection& orders, const StoredAlready& stored) {
    // Puts one question as a message box. An answer other than yes or no becomes nullopt, so
    // cancelling is kept apart from a no.
    auto ask = [](const std::string& question, bool noByDefault, bool cancel) -> std::optional<bool> {
        const int answer = Application->MessageBox(
            question, "提示信息", (cancel ? MB_YESNOCANCEL : MB_YESNO) | (noByDefault ? MB_DEFBUTTON2 : 0));
        if (answer == IDYES) return true;
        if (answer == IDNO) return false;
        return std::nullopt;
    };
    try {
        return AskStoredAlready(orders, stored, ask);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("the import could not read the stored orders it asks about", e);
        ShowMessage(ImportNotStartedText());
        // A failed reading gives the same result as a cancelled question; the user has been told
        // the reason here, so the caller need not do it.
        return std::nullopt;
    }
}

// Looks up which of the file's numbers are stored and asks about those. The result has three
// forms: nullopt stops the import, an empty set skips nothing, and a filled set holds the orders
// to pass over.
std::optional<std::unordered_set<std::string>> AskToSkipStoredOrders(TADOConnection& orders,
                                                                     const std::vector<std::string>& fileNumbers) {
    std::vector<std::string> stored;
    try {
        stored = NumbersAlreadyStored(orders, fileNumbers);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("the import could not look its order numbers up", e);
        ShowMessage(ImportNotStartedText());
        return std::nullopt;
    }
    return AskToSkipStoredOrders(stored);
}

std::optional<std::unordered_set<std::string>> AskToSkipStoredOrders(const std::vector<std::string>& stored) {
    // With nothing stored already there is no question, and the import goes on with nothing to
    // skip.
    if (stored.empty()) return std::unordered_set<std::string>{};
    switch (Application->MessageBox(SkipStoredOrdersQuestion(stored), "提示信息", MB_YESNOCANCEL)) {
    case IDYES: return std::unordered_set<std::string>(stored.begin(), stored.end());
    case IDNO: return std::unordered_set<std::string>{};
    default: return std::nullopt;
    }
}

namespace {

// Takes out the runs `which` names (of `file` only, when one is given), as one change, and tells
// the user of each that had stored anything; raises what the undo raises, with nothing taken out.
void TakeOutRuns(TForm1& main, RunsToUndo which, const std::optional<RecordedFile>& file = std::nullopt) {
    const std::vector<UndoneImport> undone = UndoCutOffImports(*main.ADOConnection2, which, file);
    // Runs that had stored no rows are undone silently, as the user's orders did not change.
    if (std::none_of(undone.begin(), undone.end(), [](const UndoneImport& run) { return run.storedRows; })) return;
    // The list is reloaded before the messages, so the user does not read them over orders that
    // are already gone. A list not opened yet is left alone.
    if (main.ADOQuery1->Active()) qlk::orders::ReloadOrderList(main.RunSession());
    for (const UndoneImport& run : undone)
        if (run.storedRows) ShowMessage(UndoneImportText(run));
}

}  // namespace

// Undoes the cut-off runs first, which needs no answer, then asks about runs whose programs cannot
// be told ended. It does nothing without an open, connected database or once the updater has
// started.
void UndoCutOffImportsAtStart(TForm1& main) {
    if (main.DbOpenFailed == 1 || main.UpdaterStarted == 1 || !main.ADOConnection2->Connected()) return;
    try {
        TakeOutRuns(main, RunsToUndo::CutOff);
    } catch (const qlk::core::ESchemaMissing& missing) {
        qlk::os::LogSwallowed("import journal", missing);
        // A missing part of the schema goes to the updater if its file is there; either way the
        // undoing ends here and no questions follow.
        if (FileExists(qlk::core::UpdaterFile(main.AppDir))) main.UpdaterHandOver(missing);
        return;
    } catch (const std::exception& e) {
        // The rows stay with their record, for the next start to take out.
        qlk::os::LogSwallowed("orders of a cut-off import", e);
        if (qlk::os::IsDiskFull(e)) ShowMessage(CutOffImportsKeptOnFullDiskText());
        return;
    }
    // Filled in a block of its own: if the look fails, the list stays empty, no question is asked
    // and the start goes on.
    std::vector<RecordedFile> perhapsRunning;
    try {
        perhapsRunning = ImportsPerhapsRunning(*main.ADOConnection2);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("imports of other programs not looked at", e);
    }
    // Only the seller can know that such a program ended; until then its rows stay, and each start asks.
    for (const RecordedFile& file : perhapsRunning) {
        // No is the default button, so a hasty Enter keeps the rows of an import that may still be
        // running.
        if (Application->MessageBox(ImportPerhapsRunningQuestion(file.name), "提示信息", MB_YESNO | MB_DEFBUTTON2) !=
            IDYES) {
            qlk::os::Log("import of " + file.name + " kept: its program cannot be told ended");
            continue;
        }
        // Caught inside the loop, so a failure with one file does not stop the questions about the
        // next.
        try {
            TakeOutRuns(main, RunsToUndo::EndedByTheUser, file);
        } catch (const std::exception& e) {
            // The rows stay with their record, and the next start asks again.
            qlk::os::LogSwallowed("orders of an import the user says ended", e);
        }
    }
}

// Tells whether the import of this file may start, after dealing with an earlier run of it. A run
// still in progress refuses it, a doubtful one is left to the user, and an ended one has its rows
// taken out first. False comes after a message or after the user's own no.
bool MayImportFile(TForm1& main, const std::string& path, const std::string& identity) {
    const RecordedFile file = FileToImport(path, identity);
    std::optional<RunsOfFile> others;
    try {
        const std::atomic<long long> done{0};
        // The lookup gets its connection from WorkAside and leaves its finding in `others`, which
        // stays empty where the file has no run on record.
        main.ADOConnection2->WorkAside([&](TADOConnection& orders) { others = ImportOfFile(orders, file); }, done);
    } catch (const std::exception& e) {
        // The run records itself only where no record of the file is there, and says what stopped it.
        qlk::os::LogSwallowed("the import could not look at the runs of its file", e);
        return true;
    }
    if (!others) return true;
    // Stands for a run known to have ended; the doubtful case replaces it once the user confirms
    // the end.
    RunsToUndo first = RunsToUndo::CutOff;
    // Named as that run's records name it: a copy of the file may have another name.
    switch (others->state) {
    case qlk::os::LifeState::Held: ShowMessage(FileInImportText(others->name)); return false;
    case qlk::os::LifeState::Unknown:
        if (Application->MessageBox(ImportFilePerhapsRunningQuestion(others->name), "提示信息",
                                    MB_YESNO | MB_DEFBUTTON2) != IDYES)
            return false;
        first = RunsToUndo::EndedByTheUser;
        break;
    case qlk::os::LifeState::Free: break;  // as the next start would: this run's lines are no rows of that one's
    }
    try {
        // Limited to this file, so leftovers of other files do not hold this import up.
        TakeOutRuns(main, first, file);
        return true;
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("orders of an ended import of the file", e);
        ShowMessage(ImportNotStartedText());
        // The old rows are still there, and importing now could store the same orders beside them,
        // so the import is refused.
        return false;
    }
}

// Takes out the rows of runs that this program itself could not end. Without such a record for
// this database file it returns at once; if the undoing fails, the user is told and false keeps
// the new import from starting.
bool UndoImportsLeftByThisProgram(TForm1& main) {
    if (!ImportJournal::RecordLeftBehind(main.ADOConnection2->DatabaseFile())) return true;
    try {
        TakeOutRuns(main, RunsToUndo::LeftByThisProgram);
        return true;
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("orders of an import this program could not end", e);
        ShowMessage(ImportNotStartedText());
        return false;
    }
}

}  // namespace qlk::exchange

void TForm1::FinishImport(bool alwaysMarkAscending, int ordersImported, const std::string& refusedValues,
                          const std::string& note, const std::string& storedAlready) {
    // Its orders went into data another program's restore has replaced since: the seller is told
    // of the switch, not of a count of orders the data does not hold.
    if (qlk::core::SwitchedSince(Form18->ImportDataTurn())) {
        // This way out starts no merge and leaves the sort order and OrdersChanged as they were.
        Form14->WithdrawCancel();
        Form14->Close();
        return;
    }
    // The caller can have the ascending mark set even where the list already is ascending; the
    // sort order itself changes only from the other state.
    if (alwaysMarkAscending || TimeAscending == 0) MarkTimeOrder(true);
    if (TimeAscending == 0) {
        TimeAscending = 1;
        List.OrderBy = TimeOrderBy();
    }
    Form14->WithdrawCancel();
    Form14->Close();
    OrdersChanged = 1;
    // Joined in a fixed order: the count, “，” and the orders stored already, “；” and the refused
    // values, then the note. A count of 12 alone gives “已导入订单数量：12”.
    std::string closing = qlk::exchange::ImportedCountText(ordersImported);
    if (!storedAlready.empty()) closing += "，" + storedAlready;
    if (!refusedValues.empty()) closing += "；" + refusedValues;
    // The refused values' text ends with its own full stop, so one is added before the note only
    // when that text is empty.
    if (!note.empty()) closing += (refusedValues.empty() ? "。" : "") + note;
    // Must come before StartMergeRun, because the text is left for the next merge and would
    // otherwise miss the one started here.
    qlk::contents::LeaveAfterNextMerge(closing);
    StartMergeRun();
}
