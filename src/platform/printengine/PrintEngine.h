#pragma once
// The print engine's entry points as the forms call them: one operation call with nine
// arguments, and the Cainiao link gateway digest.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// Arguments 2 to 9 of an operation: rows are 1-based record numbers; texts are UTF-8.
struct TaskKeyArgs {
    int row = 0;
    std::string id;    // order id, "0" for a batch, or a filter
    std::string text;  // empty, the LAN server name, a filter with order, or a waybill number
    int shopRow = 0;
    int dpiIndex = 0;
    std::int32_t clockLow = 0;
    std::int32_t clockHigh = 0;
    int serial = 0;
};

class TPrintEngine {
public:
    virtual ~TPrintEngine() = default;
    // Only the batch print of waybills has a result that callers use: the new print serial,
    // or -1 to keep it.
    virtual int TaskKeys(int code, const TaskKeyArgs& args) = 0;
    // data_digest of a Cainiao link gateway message.
    virtual std::string Md5Basegw(const std::string& providerId, const std::string& content,
                                  const std::string& messageType) = 0;
};

// Base64 of the raw MD5 of content followed by the application secret.
std::string CainiaoLinkDigest(const std::string& content, const std::string& secret);

// Stands in for the engine until own-template printing exists: records every call, prints
// nothing and keeps the print serial.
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

// The engine for a program folder.
std::unique_ptr<TPrintEngine> LoadPrintEngine(const std::filesystem::path& appDir);
