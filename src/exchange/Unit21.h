#pragma once
// The column-mapping window of the spreadsheet import: the proposed mapping from source columns
// to order fields, corrected by the user, saved and reloaded by name; its 确定 starts the row
// importer, which takes the rows in short slices of its timer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "exchange/domain/RowImporter.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "exchange/domain/WholeOrders.h"
#include "platform/data/ADO.h"
#include "platform/data/DataSource.h"
#include "platform/sheet/SheetReader.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBLookup.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace qlk::exchange {
class ImportJournal;
class OrderRowWriter;
class RegionTable;
class StoredOrders;
}  // namespace qlk::exchange

class TForm21 : public TForm {
public:
    explicit TForm21(TComponent* owner);
    ~TForm21() override;

    void FormShow(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void ListBox1Click(TObject* sender);
    void ComboBox2CloseUp(TObject* sender);
    void SpeedButton1Click(TObject* sender);   // 加入
    void SpeedButton2Click(TObject* sender);   // 取消 of the line
    void SpeedButton4Click(TObject* sender);   // 保存
    void Button1Click(TObject* sender);        // 确定 of the name panel
    void SpeedButton25Click(TObject* sender);  // × of the name panel
    void DBLookupListBox1Click(TObject* sender);
    void SpeedButton7Click(TObject* sender);  // 删除
    void SpeedButton3Click(TObject* sender);  // 确定: the import
    void SpeedButton6Click(TObject* sender);  // 取消
    void SpeedButton5Click(TObject* sender);  // title bar's close
    void Panel2MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Panel2MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Timer2Timer(TObject* sender);
    // The row importer: rows for a short slice of time per tick.
    void Timer1Timer(TObject* sender);

    // The open source: CSV text (CsvMode 1, its rows in CsvText, the header row first) or a
    // workbook read by the sheet reader (ExcelSheet).
    int CsvMode = 0;
    qlk::sheet::Sheet CsvText;
    std::unique_ptr<qlk::sheet::Sheet> ExcelSheet;
    // The text read again with the lone line breaks it may hold in its cells kept there
    // (Sheet::LoneBreaks), where there are any: 确定 asks which reading the import takes.
    std::unique_ptr<qlk::sheet::Sheet> JoinedSheet;
    // The open source's bytes as qlk::sheet::FileDigest gives them; empty when not known.
    std::string SourceDigest;
    // Lets the workbook go, as closing it and quitting the spreadsheet program did.
    void ReleaseWorkbook() {
        ExcelSheet.reset();
        JoinedSheet.reset();
    }
    int ColumnCount = 0;
    int SheetRow = 0;
    // Row counter and the values carried from row to row; 确定 starts them afresh.
    qlk::exchange::RowCarry Carry;
    // -1 while no saved mapping was loaded in this showing, 1 after one was.
    int SavedMappingState = -1;
    // Bytes the lines that wait for the rest of their order may take before they are stored as
    // they are.
    std::size_t WaitingBytes = qlk::exchange::WholeOrders::kWaitingBytes;

    TPanel* Panel2;
    TLabel* Label3;
    TSpeedButton* SpeedButton5;
    TLabel* Label2;
    TComboBox* ComboBox1;  // source columns
    TLabel* Label1;
    TComboBox* ComboBox2;  // fields as shown
    TComboBox* ComboBox3;  // their order columns, hidden
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton2;
    TListBox* ListBox1;  // the mapping as read
    TListBox* ListBox2;  // the order column of each source column, hidden
    TPanel* Panel3;      // 保存 and 删除
    TSpeedButton* SpeedButton4;
    TSpeedButton* SpeedButton7;
    TLabel* Label5;
    TDBLookupListBox* DBLookupListBox1;
    TPanel* Panel4;  // 确定
    TSpeedButton* SpeedButton3;
    TPanel* Panel6;  // 取消
    TSpeedButton* SpeedButton6;
    TPanel* Panel5;  // name panel
    TLabel* Label4;
    TEdit* Edit1;
    TButton* Button1;
    TSpeedButton* SpeedButton25;
    TADOTable* ADOTable1;  // itemlt
    TDataSource* DataSource1;
    TTimer* Timer1;
    TTimer* Timer2;

private:
    void SetLine(const std::string& line, const std::string& column);
    // The order numbers of the file's orders to skip since the order file has them: asked of the
    // user when there are any, with those whose stored rows the file's replace. Nothing when the
    // user cancels the import. Keeps the number of each of the file's rows for the run, a row
    // without one its key where a run gave a line of its content one and it is that order.
    std::optional<std::unordered_set<std::string>> StoredOrdersToSkip();
    // What a slice's transaction stored.
    struct SliceStored {
        int rows = 0;
        int orders = 0;     // whose first lines of this run they are
        int firstLine = 0;  // the lowest line of the file among them
        int lastLine = 0;   // and the highest
    };
    // Whether the order file holds `line`, of order `number`, that the user chose to skip.
    bool Held(const qlk::exchange::ImportRow& line, const std::string& number);
    // A row made of a line of the file, in the slice's transaction: stored with the other lines
    // of its order once the last of them has come, unless the order file holds it already.
    void TakeLine(const qlk::exchange::ImportRow& line, SliceStored& slice);
    // Stores `lines`, then `last` when given, of order `number`, with what they make of the
    // order: whole when the order `ends` with them, else in part. Nothing of it when one cannot
    // be stored.
    void StoreOrder(const std::string& number, const std::vector<qlk::exchange::ImportRow>& lines,
                    const qlk::exchange::ImportRow* last, bool ends, SliceStored& slice);
    // Stores every waiting line as it is: the last lines of their orders when the file `ends`,
    // else lines of orders that stay in part unless their later lines come.
    void StoreWaiting(bool ends, SliceStored& slice);
    // Ends the import after its last row, or after a failure with `failure` set.
    void EndImport(const std::string& failure = {});
    // 取消 of the busy window: the import ends between two slices, keeping the orders stored.
    void CancelImport();
    // What follows the closing text when the import left values out, naming the first by its
    // row and the title of its column in the file.
    std::string RefusedValuesNote() const;

    // Whether a saved mapping was chosen, saved or found in this showing: only then is there one
    // to delete.
    bool mappingChosen_ = false;
    std::unique_ptr<TADOTable> table_;
    std::unique_ptr<TDataSource> source_;
    // The running import's cache, writer, region look-ups and settings.
    std::unique_ptr<TADOWriteCache> writeCache_;
    std::unique_ptr<qlk::exchange::OrderRowWriter> writer_;
    std::unique_ptr<qlk::exchange::RegionTable> regions_;
    std::unique_ptr<qlk::exchange::ImportJournal> journal_;
    qlk::exchange::RowImportSettings run_;
    // The order number of each row of the file, as the question found them.
    std::vector<std::string> fileNumbers_;
    std::unique_ptr<qlk::exchange::WholeOrders> wholeOrders_;
    std::vector<qlk::exchange::ImportRow> orderLines_;  // of the order being stored
    // Orders the user chose to skip, and what of the file's orders the order file holds.
    std::unordered_set<std::string> skipNumbers_;
    std::unique_ptr<qlk::exchange::StoredOrders> storedOrders_;
    // Orders whose stored rows the file's take the place of, until their first lines are stored.
    std::unordered_set<std::string> replaceNumbers_;
    int replacedOrders_ = 0;
    int skippedOrders_ = 0;    // every line of them stored already
    int completedOrders_ = 0;  // stored in part: their other lines were added
    int addedLines_ = 0;
    int rowsStored_ = 0;
    int ordersStored_ = 0;  // orders this run stored lines of, each once
    // What the open source is known by to importing it again; empty when its bytes are not known.
    std::string SourceIdentity() const;
    std::string fileName_;      // as the run's records name it
    std::string fileIdentity_;  // what its run's records know it by (ImportJournal::Identity)
    // The keys earlier runs gave the file's rows without an order number, by file row; and the
    // content key of each row from the first (0 for a row with a number of its own), which a
    // row that gets a new key records it under.
    std::unordered_map<int, std::string> keptKeys_;
    // Keys an earlier layout kept of the file's lines by their rows, to be kept by their content.
    std::vector<std::pair<std::uint64_t, std::string>> carriedKeys_;
    std::vector<std::uint64_t> fileContents_;
    int firstRow_ = 0;
    qlk::exchange::ContentKeyRecords contentKeys_;  // of the slice's rows
    int failingRow_ = 0;                            // the first line of the order being made or stored
    int failedRow_ = 0;                             // the first row a failure left unstored, waiting lines aside
    int lastStoredRow_ = 0;                         // the highest row stored
    int headerRow_ = 0;                             // the row of the column titles
    bool diskFull_ = false;                         // a failure found no room on the disk
    std::string fileInImport_;                      // the run did not begin: another run imports a file of this name
    bool cancelled_ = false;
};

extern TForm21* Form21;
