#pragma once
// The print engine's entry points as the forms call them: one operation call with nine
// arguments, and the Cainiao link gateway digest.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/SqlFragment.h"

enum TaskKeyCode : int {
    tkRelease = 0,
    tkAttach = 20,
    tkDesignWaybill = 21,
    tkPreviewWaybill = 22,
    tkPrintWaybill = 23,
    tkDesignNote = 24,
    tkPreviewNote = 25,
    tkPrintNote = 26,
    tkDesignStockList = 27,
    tkPreviewStockList = 28,
    tkPrintStockList = 29,
};

// Arguments 2 to 9 of an operation: rows are 1-based record numbers; texts are UTF-8. The order
// list's condition travels as a statement piece with its bound values, never as text.
struct TaskKeyArgs {
    int row = 0;
    std::string id;    // order id, or "0" for a batch
    std::string text;  // empty, the LAN server name, or the waybill number(s) to print
    int shopRow = 0;
    int dpiIndex = 0;
    std::int32_t clockLow = 0;
    std::int32_t clockHigh = 0;
    int serial = 0;
    SqlFragment listCondition = {};  // batches and the stock-up list: which orders
    SqlFragment listOrder = {};      // batches: " order by ..." of the list
};

class TControl;

// The result of a batch the user stopped: nothing of it printed or marked.
inline constexpr int kBatchStopped = -2;
// The result of a batch that another program's restore stopped by switching the order file under
// it: nothing of it marked, no later order printed; the program has heard of the switch
// (qlk::data::CommitRefused) and tells the user itself.
inline constexpr int kBatchDataSwitched = -3;

// How a batch print shows how far it is: the engine's owner puts its progress window behind it.
// Every call comes on the UI thread, between Begin and End.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    // Shows `text`; `stop` ends the batch without printing anything of it (the user's 取消).
    // Returns the controls the user may still press while the batch runs; nothing else of the
    // program takes input meanwhile.
    virtual std::vector<TControl*> Begin(const std::string& text, std::function<void()> stop) = 0;
    virtual void Show(const std::string& text) = 0;
    virtual void End() = 0;
    // The user tried to close a window of the program meanwhile, which the batch kept open.
    virtual void CloseRefused() {}
    // The user clicked or typed in a window of the program meanwhile, which the batch kept from it.
    virtual void PressRefused() {}
};

class TPrintEngine {
public:
    virtual ~TPrintEngine() = default;
    // Below 0 on failure, with LastError saying why (kBatchStopped: the user stopped a batch). The
    // batch print of waybills returns the print serial of the day after its orders.
    virtual int TaskKeys(int code, const TaskKeyArgs& args) = 0;
    // Where batches show their progress; without one they show none.
    virtual void SetBatchProgress(std::shared_ptr<BatchProgress> progress) { (void)progress; }
    // Why the last operation failed, in the program's words; empty after a success.
    virtual std::string LastError() const { return {}; }
    // data_digest of a Cainiao link gateway message.
    virtual std::string Md5Basegw(const std::string& providerId, const std::string& content,
                                  const std::string& messageType) = 0;
};

// Base64 of the raw MD5 of content followed by the application secret.
std::string CainiaoLinkDigest(const std::string& content, const std::string& secret);

// Stands in for the engine in the tests of its callers: records every call, prints nothing and
// keeps the print serial.
class RecordingPrintEngine : public TPrintEngine {
public:
    struct Call {
        int code;
        TaskKeyArgs args;
    };
    int TaskKeys(int code, const TaskKeyArgs& args) override;
    std::string Md5Basegw(const std::string& providerId, const std::string& content,
                          const std::string& messageType) override;
    const std::vector<Call>& Calls() const { return calls_; }

private:
    std::vector<Call> calls_;
};

// The report designer's per-user settings (INI text), which the template window presets.
std::filesystem::path DesignerSettingsFile();

namespace qlk::print {
class PrintRows;
}

// The engine for a program folder: the own-template engine over `rows` unless a factory was set;
// null without either.
std::unique_ptr<TPrintEngine> LoadPrintEngine(const std::filesystem::path& appDir,
                                              std::unique_ptr<qlk::print::PrintRows> rows);
using PrintEngineFactory = std::function<std::unique_ptr<TPrintEngine>(const std::filesystem::path& appDir)>;
// Tests of the engine's callers put the recording engine in its place; an empty factory
// restores the own engine. Returns the factory it replaces.
PrintEngineFactory SetPrintEngineFactory(PrintEngineFactory factory);
