#include "exchange/ImportSteps.h"

#include "contents/MergeThread.h"
#include "core/Databases.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/domain/SchemaCheck.h"
#include "exchange/domain/ImportJournal.h"
#include "exchange/domain/ImportText.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "orders/domain/OrderTable.h"
#include "platform/os/Log.h"

namespace qlk::exchange {

std::function<void(ImportRow& row)> ContentsComposer(const qlk::contents::ContentsOptions& options,
                                                     const qlk::contents::GoodsCatalogue& catalogue,
                                                     ContentsFrom from) {
    return [options, catalogue, from](ImportRow& row) {
        using namespace qlk::contents;
        ContentsLine line;
        line.tid = row.Text("tid");
        line.name = row.Text("品名");
        if (from == ContentsFrom::RowAsItStands) {
            line.spec = row.Text("规格");
            line.properties = row.Text("properties");
            line.code = row.Text("商家编码");
            line.quantity = row.Text("数量");
        }
        line.orderno = line.ordercount = 1;
        const GoodsEntry* found = options.shortNames ? FindGoods(catalogue, GoodsKeyOf(line)) : nullptr;
        const ComposedLine composed = ComposeLine(line, found, options);
        if (found) row.Set("品名", composed.name);
        row.Set("内件信息", composed.contents);
    };
}

std::string ImportStoppedText(int line, int rowsStored) {
    return "第" + std::to_string(line) + "行的订单无法保存，导入已停止。已导入" + std::to_string(rowsStored) +
           "条订单，请检查这一行后从它开始重新导入。";
}

std::string ImportDiskFullText(int line, int rowsStored) {
    return "订单数据所在的磁盘已满，第" + std::to_string(line) + "行起的订单无法保存，导入已停止。已导入" +
           std::to_string(rowsStored) + "条订单，请清理磁盘后从第" + std::to_string(line) + "行开始重新导入。";
}

std::string ImportedCountText(int count) { return "已导入订单数量：" + std::to_string(count); }

std::string CutShortSheetText(int lastRow) { return "表格文件不完整，只读到第" + std::to_string(lastRow) + "行。"; }

std::string ImportCancelledText(int rowsStored) {
    return "导入已取消，已导入" + std::to_string(rowsStored) + "条订单。";
}

std::string RefusedValuesText(int line, const std::string& column, int count) {
    return "第" + std::to_string(line) + "行“" + column + "”列的内容无法识别，已留空" +
           (count > 1 ? "（共" + std::to_string(count) + "处）" : std::string()) + "，请核对。";
}

std::string ImportNotStartedText() {
    return "订单数据库无法写入，导入未能开始，订单数据未改动。请关闭其他使用订单数据的程序后重试！";
}

std::string LongFieldText(int line, std::uint64_t bound, int rowsStored) {
    return "第" + std::to_string(line) + "行有一项内容超过" + MegabytesText(bound) + "，无法导入，导入已停止。已导入" +
           std::to_string(rowsStored) + "条订单，请检查这一行后从它开始重新导入。";
}

std::string NulLineText(std::size_t line) {
    return "文件从第" + std::to_string(line) + "行起有空字符（NUL），已略去。";
}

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
    if (stored.empty()) return std::unordered_set<std::string>{};
    switch (Application->MessageBox(SkipStoredOrdersQuestion(stored), "提示信息", MB_YESNOCANCEL)) {
    case IDYES: return std::unordered_set<std::string>(stored.begin(), stored.end());
    case IDNO: return std::unordered_set<std::string>{};
    default: return std::nullopt;
    }
}

void UndoCutOffImportsAtStart(TForm1& main) {
    if (main.DbOpenFailed == 1 || main.UpdaterStarted == 1 || !main.ADOConnection2->Connected()) return;
    std::vector<UndoneImport> undone;
    try {
        undone = UndoCutOffImports(*main.ADOConnection2);
    } catch (const qlk::core::ESchemaMissing& missing) {
        qlk::os::LogSwallowed("import journal", missing);
        if (FileExists(qlk::core::UpdaterFile(main.AppDir))) main.UpdaterHandOver(missing);
        return;
    } catch (const std::exception& e) {
        // The rows stay with their record, for the next start to take out.
        qlk::os::LogSwallowed("orders of a cut-off import", e);
        return;
    }
    if (undone.empty()) return;
    if (main.ADOQuery1->Active()) qlk::orders::ReloadOrderList(main.RunSession());
    for (const UndoneImport& run : undone) ShowMessage(UndoneImportText(run));
}

}  // namespace qlk::exchange

void TForm1::FinishImport(bool alwaysMarkAscending, int ordersImported, const std::string& refusedValues,
                          const std::string& note, int ordersSkipped) {
    if (alwaysMarkAscending || TimeAscending == 0)
        if (TColumnEh* time = DBGridEh1->Columns()->Items(3)) time->Title()->SetSortMarker(smUpEh);
    if (TimeAscending == 0) {
        TimeAscending = 1;
        List.OrderBy = TimeOrderBy();
    }
    Form14->WithdrawCancel();
    Form14->Close();
    OrdersChanged = 1;
    std::string closing = qlk::exchange::ImportedCountText(ordersImported);
    if (ordersSkipped > 0) closing += "，" + qlk::exchange::SkippedOrdersText(ordersSkipped);
    if (!refusedValues.empty()) closing += "；" + refusedValues;
    if (!note.empty()) closing += (refusedValues.empty() ? "。" : "") + note;
    qlk::contents::LeaveAfterNextMerge(closing);
    StartMergeRun();
}
