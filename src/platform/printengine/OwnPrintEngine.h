#pragma once
// The print engine of the program's own templates: takes the orders from its row provider, fills
// the template files of rept/ and prints, previews or designs them.
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/printengine/PrintEngine.h"
#include "platform/printengine/PrintRows.h"
#include "platform/printengine/Render.h"

namespace qlk::print {

class PreviewWindow;
class DesignerWindow;

class OwnPrintEngine : public TPrintEngine {
public:
    OwnPrintEngine(std::filesystem::path appDir, std::unique_ptr<PrintRows> rows);
    ~OwnPrintEngine() override;

    int TaskKeys(int code, const TaskKeyArgs& args) override;
    void SetBatchProgress(std::shared_ptr<BatchProgress> progress) override { progress_ = std::move(progress); }
    std::string Md5Basegw(const std::string& providerId, const std::string& content,
                          const std::string& messageType) override;
    std::string LastError() const override { return lastError_; }

    // The open windows, or null.
    PreviewWindow* Preview() const;
    DesignerWindow* Designer() const;

private:
    int Run(int code, const TaskKeyArgs& args);
    void Attach(const std::string& server);
    void Release();
    PrintRows& Rows();

    // Template files of the row of a template list, and their section in rm.dba.
    std::string TemplateFileAt(TemplateList list, int row);
    std::filesystem::path TemplatePath(const std::string& fileName) const;
    PrintSettings SettingsFor(const std::string& fileName, const std::string& jobName);

    Row ShopAt(int shopRow);
    // The order of row `id` with its lines; an empty id gives empty sample data.
    PrintData OrderData(const std::string& id, const Row& shop, TDateTime printed);
    // `withLines` false spares reading the lines of a template that shows none.
    PrintData OrderOfHead(Row head, const Row& shop, bool withLines, TDateTime printed);
    PrintData StockList(const SqlFragment& condition, const Row& shop, TDateTime printed);

    int PrintWaybills(const TaskKeyArgs& args);
    int PrintNotes(const TaskKeyArgs& args);
    // A batch prints the ticked orders of the list into one job: `print` takes each head row to
    // the job, on a worker thread, a slice of orders at a time; `mark` records them once the
    // printer took the job. Returns false when the user stopped it: nothing printed or marked.
    bool PrintBatch(const TaskKeyArgs& args, const Template& layout, const PrintSettings& settings,
                    const std::string& what, const std::function<void(Row head, PrintJob& job)>& print,
                    const std::function<void()>& mark);
    // The result of a batch the user stopped, with its reason.
    int Stopped();

    void ShowPreview(const std::string& title, const std::string& fileName, const std::vector<PrintData>& documents);
    void ShowDesigner(const std::string& fileName, const PrintData& sample);

    std::filesystem::path appDir_;
    std::string dataDir_;
    std::unique_ptr<PrintRows> rows_;
    bool rowsOpen_ = false;
    std::shared_ptr<BatchProgress> progress_;
    // A batch is under way: its worker uses the rows, and the engine takes no other call.
    bool batchRunning_ = false;
    QPointer<PreviewWindow> preview_;
    QPointer<DesignerWindow> designer_;
    std::string lastError_;
};

// One page per waybill number: `numbers` names them ("nall" or empty: the order's own; several
// only when the order has as many parcels), each page showing its number.
std::vector<PrintData> WaybillPages(PrintData order, const std::string& numbers);

// The print time of the clock arguments (server seconds less the tick count), or of this
// machine when they are zero.
TDateTime PrintClock(std::int32_t clockLow, std::int32_t clockHigh);

}  // namespace qlk::print
